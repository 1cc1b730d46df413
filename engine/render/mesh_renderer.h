// MeshFilter holds the mesh an object shows; MeshRenderer draws it with its materials
// (material n for sub-mesh n) at the object's transform. A multi-part character is a tree
// of child objects, each with its own filter and renderer. Components.
#pragma once

#include <memory>

#include "engine/render/mesh.h"
#include "engine/render/render_component.h"

namespace Terrace {

class MeshFilter final : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
};

class MeshRenderer : public RenderComponent {
 public:
  void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) override;
};

}  // namespace Terrace
