// What a canvas hands each graphic while it builds its draw list: the list, the graphic's
// local-to-screen matrix, the alpha of the canvas groups above and the clip of the masks
// above. Graphics add geometry in their local space (canvas units); the context moves it
// to screen pixels. Valid only during one Canvas build.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/draw_list.h"

namespace Terrace {

struct UiLocalVertex {
  Vector2 position{0, 0};  // local space
  Vector2 uv{0, 0};
  Vector4 color{1, 1, 1, 1};
};

class UiDrawContext {
 public:
  UiDrawContext(UiDrawList& list, const Matrix4& toScreen, float alpha, const ScissorRect& scissor)
      : list_(list), toScreen_(toScreen), alpha_(alpha), scissor_(scissor) {}

  const Matrix4& ToScreen() const { return toScreen_; }
  float Alpha() const { return alpha_; }
  const ScissorRect& Scissor() const { return scissor_; }
  // Screen pixels per local unit along x (the canvas scale times the local scales).
  float PixelScale() const;

  // Corners lower left, lower right, upper right, upper left; colour multiplied by alpha.
  void AddQuad(const std::shared_ptr<Texture>& texture, const UiLocalVertex (&corners)[4],
               bool alphaOnlyTexture = false);
  // A quad from a local rectangle and a uv rectangle.
  void AddRect(const std::shared_ptr<Texture>& texture, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax,
               Vector4 color, bool alphaOnlyTexture = false);
  void AddTriangles(const std::shared_ptr<Texture>& texture, std::span<const UiLocalVertex> vertices,
                    std::span<const uint32_t> indices, bool alphaOnlyTexture = false);

 private:
  UiVertex ToScreen(const UiLocalVertex& v) const;

  UiDrawList& list_;
  Matrix4 toScreen_;
  float alpha_;
  ScissorRect scissor_;
};

}  // namespace Terrace
