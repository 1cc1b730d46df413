// The rendering backend interface: draws a frame of the player (every camera in depth
// order, then the 2D overlay) and reads pictures back. NullRenderer counts draws for
// headless logic tests; GlRenderer draws with OpenGL ES 3. Owned by the RenderService
// (render_service.h), which calls it from the frame's Render phase.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_target.h"
#include "engine/render/texture.h"
#include "engine/core/result.h"

namespace Terrace {

class Camera;
class Player;

// What the last frame drew.
struct FrameStats {
  int frames = 0;      // frames rendered so far
  int cameras = 0;     // cameras drawn in the last frame
  int draws = 0;       // sub-mesh draws in the last frame
  int uiCommands = 0;  // overlay commands in the last frame
  int uiTriangles = 0;
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // Every active camera by depth into its target or the screen (player.screen() pixels),
  // then the overlay lists in the given order over the screen.
  virtual void RenderFrame(Player& player, const std::vector<const UiDrawList*>& overlay) = 0;
  // One camera now, into its target (a photo from a capture camera).
  virtual void RenderCamera(Player& player, Camera& camera) = 0;
  // The pixels of a render target, or of the screen as the last frame left it
  // (source nullptr), into `destination` (resized; rows top first).
  virtual Status ReadPixels(const RenderTarget* source, Texture& destination) = 0;
  Result<std::shared_ptr<Texture>> ReadPixels(const RenderTarget* source);
  // A picture's pixels as the renderer holds them, into `destination` (resized; rows top
  // first): its own pixels when it has them, else the renderer's copy (a picture whose
  // pixels were released once uploaded, see CpuCopy). An error when neither has any.
  virtual Status ReadPixels(const Texture& picture, Texture& destination);

  const FrameStats& Stats() const { return stats_; }
  RenderSettings settings;  // ambient light and fog of the scene (render_settings.h)

 protected:
  FrameStats stats_;
};

inline Result<std::shared_ptr<Texture>> Renderer::ReadPixels(const RenderTarget* source) {
  auto texture = std::make_shared<Texture>(0, 0);
  if (Status s = ReadPixels(source, *texture); !s) return Error{s.ErrorText()};
  return texture;
}

inline Status Renderer::ReadPixels(const Texture& picture, Texture& destination) {
  if (!picture.HasPixels()) return Error{"the picture has no pixels"};
  if (&picture != &destination) destination.Reset(picture.Width(), picture.Height(), picture.Pixels());
  return {};
}

// The picture itself when it has pixels, else a copy read back from the player's renderer
// (nullptr when there is none: no renderer, or a picture never uploaded). For the few
// readers of a drawn picture's pixels (a crest painted into a photo).
std::shared_ptr<const Texture> ReadablePicture(Player& player, const std::shared_ptr<Texture>& picture);

}  // namespace Terrace
