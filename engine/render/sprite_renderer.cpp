/*
 * Turns the sprite into one quad, rebuilt on each CollectDraws call in a mesh that is kept between
 * calls. Pixels per unit sets its size, the pivot its offset, and flips swap uvs without moving
 * the quad.
 */
#include "engine/render/sprite_renderer.h"

#include "engine/core/game_object.h"

namespace Terrace {

SpriteRenderer::SpriteRenderer() {
  auto m = std::make_shared<Material>(Shader::Unlit);
  m->renderMode = RenderMode::Transparent;
  m->SetInt("_CullMode", 0);
  m->name = "Sprite";
  own_ = m;
  materials.push_back(std::move(m));
}

void SpriteRenderer::CollectDraws(const Camera& /*camera*/, std::vector<DrawItem>& out) {
  if (!sprite || !sprite->texture || materials.empty() || !materials[0]) return;
  const Texture& t = *sprite->texture;
  const SpriteRect& r = sprite->rect;
  const float ppu = sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 100;
  const float w = r.width / ppu, h = r.height / ppu;
  // Puts the pivot at the object's origin: a quad 2 wide with pivot.x 0.5 runs from -1 to 1.
  const float x0 = -sprite->pivot.x * w, y0 = -sprite->pivot.y * h;
  float u0 = r.x / float(t.Width()), u1 = (r.x + r.width) / float(t.Width());
  float v0 = r.y / float(t.Height()), v1 = (r.y + r.height) / float(t.Height());
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  mesh_->SetVertices({{x0, y0, 0}, {x0, y0 + h, 0}, {x0 + w, y0 + h, 0}, {x0 + w, y0, 0}});
  mesh_->SetUvs({{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}});
  mesh_->SetColors({color, color, color, color});
  mesh_->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
  mesh_->SetTriangles({0, 1, 2, 0, 2, 3});
  // Only the built-in material is given the sprite's texture; one set from outside keeps its own.
  if (materials[0] == own_) own_->SetMainTexture(sprite->texture);
  const Matrix4 model = transform().LocalToWorldMatrix();
  out.push_back(DrawItem{mesh_, 0, materials[0], model, Vector3(model * Vector4(mesh_->GetBounds().center, 1))});
}

}  // namespace Terrace
