// A renderer that draws nothing: it walks the frame like a real backend (cameras, draws,
// overlay commands) and counts them in Stats(). ReadPixels gives a transparent black
// picture of the right size, so capture flows run in headless logic tests.
#pragma once

#include "engine/render/renderer.h"

namespace Terrace {

class NullRenderer final : public Renderer {
 public:
  void RenderFrame(Player& player, const std::vector<const UiDrawList*>& overlay) override;
  void RenderCamera(Player& player, Camera& camera) override;
  Status ReadPixels(const RenderTarget* source, Texture& destination) override;
  using Renderer::ReadPixels;

 private:
  int screenWidth_ = 0;
  int screenHeight_ = 0;
};

}  // namespace Terrace
