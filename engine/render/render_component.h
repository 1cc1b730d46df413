// The base of everything a camera draws (mesh, trail and sprite renderers): a list of
// materials and the draws it hands to a camera each frame. Disabling the component hides
// it. Backends never see components, only the DrawItems they collect.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace Terrace {

class Camera;

// One sub-mesh with one material at one place; valid for the frame it was collected in.
struct DrawItem {
  std::shared_ptr<Mesh> mesh;
  int subMesh = 0;
  std::shared_ptr<Material> material;
  Matrix4 model{1};
  Vector3 worldCenter{0, 0, 0};  // for sorting transparent draws back to front
};

class RenderComponent : public Component {
 public:
  static constexpr uint32_t kComponentKind = ComponentKinds::kRenderer;
  using ComponentKindOwner = RenderComponent;

  // Material n draws sub-mesh n; a sub-mesh without a material is not drawn.
  std::vector<std::shared_ptr<Material>> materials;
  // Within one render queue, lower orders draw first.
  int sortingOrder = 0;

  std::shared_ptr<Material> GetMaterial() const { return materials.empty() ? nullptr : materials[0]; }
  void SetMaterial(std::shared_ptr<Material> m) {
    if (materials.empty()) materials.resize(1);
    materials[0] = std::move(m);
  }

  // Appends this frame's draws as seen by `camera`.
  virtual void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) = 0;
};

}  // namespace Terrace
