// The OpenGL ES 3 backend. The screen is an off-screen framebuffer of player.screen()
// pixels (so screenshots read the same in a window and headless); in a window it is then
// scaled, letterboxed, into the window and shown. Textures and meshes are uploaded on
// first use and again when their Version() changes; GPU copies of destroyed ones are
// freed each frame. Owns its GlContext; use it from the thread that created it.
#pragma once

#include <memory>

#include "engine/render/gl/gl_context.h"
#include "engine/render/renderer.h"

namespace Terrace {

class GlRenderer final : public Renderer {
 public:
  // On a context made by GlContext::Create or CreatePlayerWindow.
  static Result<std::unique_ptr<GlRenderer>> Create(std::unique_ptr<GlContext> context);
  // An off-screen context (SDL's offscreen driver on Mesa).
  static Result<std::unique_ptr<GlRenderer>> CreateOffscreen();
  ~GlRenderer() override;

  void RenderFrame(Player& player, const std::vector<const UiDrawList*>& overlay) override;
  void RenderCamera(Player& player, Camera& camera) override;
  Status ReadPixels(const RenderTarget* source, Texture& destination) override;
  Status ReadPixels(const Texture& picture, Texture& destination) override;
  using Renderer::ReadPixels;

  GlContext& Context() { return *context_; }
  // How many textures and meshes live on the GPU (for leak checks).
  size_t TextureCount() const;
  size_t MeshCount() const;

  struct State;  // GL objects; defined in the .cpp

 private:
  explicit GlRenderer(std::unique_ptr<GlContext> context);
  Status ReadBound(int width, int height, Texture& destination);
  std::unique_ptr<GlContext> context_;
  std::unique_ptr<State> state_;
};

}  // namespace Terrace
