// Draws a sprite in the world as a quad: sized rect / pixelsPerUnit metres, placed by its
// pivot, tinted by `color`, blended as a transparent draw. The quad faces -z like
// Shapes::Quad. A component; its material is its own unless one is set.
#pragma once

#include <memory>

#include "engine/render/render_component.h"
#include "engine/render/sprite.h"

namespace Terrace {

class SpriteRenderer : public RenderComponent {
 public:
  SpriteRenderer();

  std::shared_ptr<Sprite> sprite;
  Vector4 color{1, 1, 1, 1};
  bool flipX = false;
  bool flipY = false;

  void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) override;

 private:
  std::shared_ptr<Mesh> mesh_ = std::make_shared<Mesh>();
  std::shared_ptr<Material> own_;  // follows the sprite's texture; one set from outside is used as is
};

}  // namespace Terrace
