// Rendering as a player service: InstallRenderer puts a RenderService and a UiOverlay in
// player.services() and hooks the frame's Render phase, where the service raises the
// overlay's beforeRender, draws the frame with its Renderer, hands out requested
// screenshots and captures, and clears the overlay. Owned by the player's services.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_overlay.h"

namespace Terrace {

class Player;

enum class RenderPolicy {
  EveryFrame,  // a window, or screenshot runs that want every frame drawn
  OnRequest,   // headless: draw only frames that a screenshot or capture waits for
};

class RenderService {
 public:
  RenderService(Player& player, std::shared_ptr<Renderer> renderer, std::shared_ptr<UiOverlay> overlay,
                RenderPolicy policy);

  Renderer& renderer() { return *renderer_; }
  UiOverlay& overlay() { return *overlay_; }
  RenderPolicy policy = RenderPolicy::EveryFrame;

  // Writes the next rendered frame to a PNG file (directories are created); logs
  // "Screenshot written: <path>" or the failure.
  void RequestScreenshot(std::string path);
  // Hands the next rendered frame to `done` (a photo of the screen).
  void RequestCapture(std::function<void(Result<std::shared_ptr<Texture>>)> done);
  bool HasPendingRequests() const { return !screenshots_.empty() || !captures_.empty(); }

  // Draws a frame now, with the overlay submitted so far (the Render hook calls this).
  void RenderNow();

 private:
  void OnRenderPhase();

  Player& player_;
  std::shared_ptr<Renderer> renderer_;
  std::shared_ptr<UiOverlay> overlay_;
  std::vector<std::string> screenshots_;
  std::vector<std::function<void(Result<std::shared_ptr<Texture>>)>> captures_;
  Subscription hook_;
};

// Provides the service (and a UiOverlay unless one is already provided) and hooks it into
// the frame. Installing again replaces the previous renderer.
RenderService& InstallRenderer(Player& player, std::shared_ptr<Renderer> renderer,
                               RenderPolicy policy = RenderPolicy::EveryFrame);

// The installed renderer's scene settings (ambient light, fog), or nullptr when the player
// has no RenderService.
RenderSettings* SceneRenderSettings(Player& player);

}  // namespace Terrace
