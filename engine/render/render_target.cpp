/*
 * Raises each side to at least 1, then sizes a texture without pixels to match.
 */
#include "engine/render/render_target.h"

#include <algorithm>

namespace Terrace {

RenderTarget::RenderTarget(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), texture_(Texture::WithoutPixels(width_, height_)) {
  texture_->name = "RenderTarget";
}

}  // namespace Terrace
