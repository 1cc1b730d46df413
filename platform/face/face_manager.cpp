/*
 * Once per update the source is asked for the current face, and one scene object is posed on it or
 * hidden. The object and mesh are made on the first face and then reused. A lost face or a
 * disabled component only deactivates the object.
 */
#include "platform/face/face_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"

namespace Terrace {

void FaceManager::Update() {
  face_ = source ? source->CurrentFace() : std::nullopt;
  if (face_)
    Show(*face_);
  else if (GameObject* o = faceObject_.Get())
    o->SetActive(false);
}

void FaceManager::OnDisable() {
  face_.reset();
  if (GameObject* o = faceObject_.Get()) o->SetActive(false);
}

void FaceManager::Show(const TrackedFace& face) {
  GameObject* object = faceObject_.Get();
  // The handle is weak, so if the object has gone since the last face, a new one is built here
  // around the same mesh.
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
  // The mesh is the frame with y up; the picture's y runs down, so the turn flips too.
  Transform& t = object->transform();
  t.SetPosition({face.pose.position.x, -face.pose.position.y, faceDepth});
  t.SetRotation(Math::AngleAxis(-face.pose.rotation * Math::Rad2Deg, {0, 0, 1}));
  t.SetLocalScale({face.pose.scale, face.pose.scale, face.pose.scale});
}

}  // namespace Terrace
