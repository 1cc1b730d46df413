// A whole texture (or a part of it, by uv rectangle) stretched over a rectangle: downloaded
// pictures, camera frames, render targets. A Graphic component; the texture is shared.
#pragma once

#include <memory>

#include "engine/render/texture.h"
#include "engine/ui/graphic.h"

namespace Terrace {

struct UvRect {
  float x = 0, y = 0, width = 1, height = 1;  // 0..1, origin bottom left
};

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;  // nullptr draws plain colour
  UvRect uvRect;

  void Draw(UiDrawContext& context) override;
};

}  // namespace Terrace
