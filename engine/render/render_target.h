// A render target: an off-screen colour picture (with depth and stencil) that a camera
// draws into instead of the screen. Its Texture() can be put on a material like any
// picture (the GL backend samples the GPU copy; the Texture has no pixels of its own,
// 8 MB saved for a 1080x1920 target, until Renderer::ReadPixels copies the picture back
// into it). Shared by cameras and materials.
#pragma once

#include <memory>

#include "engine/core/resources.h"
#include "engine/render/texture.h"

namespace Terrace {

class RenderTarget : public Resource {
 public:
  RenderTarget(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The colour picture, for materials and for ReadPixels' destination by default.
  const std::shared_ptr<Texture>& GetTexture() const { return texture_; }

 private:
  int width_;
  int height_;
  std::shared_ptr<Texture> texture_;
};

}  // namespace Terrace
