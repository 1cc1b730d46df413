/*
 * Converts a graphic's local geometry to screen vertices and appends it to the canvas's draw list
 * under the current clip. AddRect builds four corners for AddQuad, and both AddQuad and
 * AddTriangles pass their vertices through ToScreen, the one place where the matrix and the group
 * alpha are applied.
 */
#include "engine/ui/ui_draw_context.h"

#include "engine/ui/rect_transform.h"

namespace Terrace {

// The length of the transformed x axis, so rotation does not change it.
float UiDrawContext::PixelScale() const { return glm::length(Vector2{toScreen_[0][0], toScreen_[0][1]}); }

UiVertex UiDrawContext::ToScreen(const UiLocalVertex& v) const {
  Vector4 c = v.color;
  // Only alpha is scaled: 0.8 under a group alpha of 0.5 becomes 0.4.
  c.a *= alpha_;
  return UiVertex{TransformPoint2(toScreen_, v.position), v.uv, c};
}

void UiDrawContext::AddQuad(const std::shared_ptr<Texture>& texture, const UiLocalVertex (&corners)[4],
                            bool alphaOnlyTexture) {
  const UiVertex q[4] = {ToScreen(corners[0]), ToScreen(corners[1]), ToScreen(corners[2]), ToScreen(corners[3])};
  list_.AddQuad(texture, q, scissor_, alphaOnlyTexture);
}

void UiDrawContext::AddRect(const std::shared_ptr<Texture>& texture, Vector2 min, Vector2 max, Vector2 uvMin,
                            Vector2 uvMax, Vector4 color, bool alphaOnlyTexture) {
  const UiLocalVertex q[4] = {{{min.x, min.y}, {uvMin.x, uvMin.y}, color},
                              {{max.x, min.y}, {uvMax.x, uvMin.y}, color},
                              {{max.x, max.y}, {uvMax.x, uvMax.y}, color},
                              {{min.x, max.y}, {uvMin.x, uvMax.y}, color}};
  AddQuad(texture, q, alphaOnlyTexture);
}

void UiDrawContext::AddTriangles(const std::shared_ptr<Texture>& texture, std::span<const UiLocalVertex> vertices,
                                 std::span<const uint32_t> indices, bool alphaOnlyTexture) {
  // The list hands back its own vertex storage, which the loop fills directly without a temporary
  // array.
  const std::span<UiVertex> out = list_.AddTrianglesInPlace(texture, vertices.size(), indices, scissor_, alphaOnlyTexture);
  for (size_t i = 0; i < vertices.size(); ++i) out[i] = ToScreen(vertices[i]);
}

}  // namespace Terrace
