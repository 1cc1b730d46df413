/*
 * Turns the mesh of the MeshFilter on the same object into one draw per sub-mesh that has a
 * material.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/game_object.h"

namespace Terrace {

void MeshRenderer::CollectDraws(const Camera& /*camera*/, std::vector<DrawItem>& out) {
  auto* filter = GetComponent<MeshFilter>();
  if (!filter || !filter->mesh) return;
  const Matrix4 model = transform().LocalToWorldMatrix();
  // The box centre, not the object's origin, is what sorting uses; w = 1 makes the translation
  // apply.
  const Vector3 centre = Vector3(model * Vector4(filter->mesh->GetBounds().center, 1));
  const int subMeshes = filter->mesh->SubMeshCount();
  for (int i = 0; i < subMeshes && i < static_cast<int>(materials.size()); ++i) {
    if (!materials[static_cast<size_t>(i)]) continue;
    out.push_back(DrawItem{filter->mesh, i, materials[static_cast<size_t>(i)], model, centre});
  }
}

}  // namespace Terrace
