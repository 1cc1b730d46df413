/*
 * Each update asks the source for its current face, then copies that face's projected points and
 * colours into a scene object, or hides the object when there is none. The object is made on the
 * first face and then reused. The mesh is held apart from it, so a replacement object would draw
 * the same one.
 */
#include "platform/face/face_manager.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"

namespace Terrace {

void FaceManager::Update() {
  face_ = source ? source->CurrentFace() : nullptr;
  if (face_)
    Show(*face_);
  else if (GameObject* o = faceObject_.Get())
    o->SetActive(false);
}

void FaceManager::OnDisable() {
  // The face belongs to the source and may change at its next CurrentFace call, so no pointer is
  // kept while disabled.
  face_ = nullptr;
  if (GameObject* o = faceObject_.Get()) o->SetActive(false);
}

void FaceManager::Show(const TrackedFace& face) {
  GameObject* object = faceObject_.Get();
  if (!object) {
    if (!mesh_) mesh_ = FaceMesh::Create();
    GameObject& made = player().CreateObject("Face");
    made.transform().SetParent(&transform(), WorldPositionStays::No);
    made.AddComponent<MeshFilter>().mesh = mesh_;
    made.AddComponent<MeshRenderer>().SetMaterial(faceMaterial);
    faceObject_ = Weak<GameObject>(made);
    object = &made;
  }
  if (!object->ActiveSelf()) object->SetActive(true);
  // The tracker projected the mesh onto the picture; the picture's y runs down.
  std::vector<Vector3>& vertices = mesh_->MutableVertices();
  std::vector<Vector4>& colors = mesh_->MutableColors();
  // The shortest array sets the count, so a size mismatch leaves the remaining vertices as they
  // were.
  const size_t count = std::min({vertices.size(), face.mesh.size(), face.colors.size(), colors.size()});
  for (size_t i = 0; i < count; ++i) {
    vertices[i] = {face.mesh[i].x, -face.mesh[i].y, 0};
    colors[i] = face.colors[i];
  }
  mesh_->RecalculateBounds();
  mesh_->MarkChanged();
  Transform& t = object->transform();
  t.SetPosition({0, 0, faceDepth});
  t.SetRotation(Math::AngleAxis(0, {0, 0, 1}));
  t.SetLocalScale({1, 1, 1});
}

}  // namespace Terrace
