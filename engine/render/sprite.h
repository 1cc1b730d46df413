// A sprite: a rectangle of a texture with a pivot and a scale (pixels per unit), plus an
// optional nine-slice border. A plain value; the texture is shared with whoever else
// shows it. UI images draw sprites; 3D sprite renderers size them by pixelsPerUnit.
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace Terrace {

struct SpriteRect {
  float x = 0, y = 0;  // pixels from the texture's bottom-left corner
  float width = 0, height = 0;
};

struct Sprite {
  std::shared_ptr<Texture> texture;
  SpriteRect rect;
  Vector2 pivot{0.5f, 0.5f};  // 0..1 within rect
  float pixelsPerUnit = 100;
  // Nine-slice border in pixels: left, bottom, right, top (all zero: plain stretch).
  Vector4 border{0, 0, 0, 0};

  // The whole texture, pivot in the middle.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100) {
    auto s = std::make_shared<Sprite>();
    if (texture) s->rect = {0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    s->texture = std::move(texture);
    s->pixelsPerUnit = pixelsPerUnit;
    return s;
  }
};

}  // namespace Terrace
