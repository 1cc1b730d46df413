// An OpenGL ES 3 context through SDL2: either off-screen (SDL's "offscreen" video driver
// on Mesa, no display needed; nothing is shown) or in a desktop window. Owns the SDL
// window and context; the GlRenderer owns it in turn. Event handling is not here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/result.h"

struct SDL_Window;

namespace Terrace {

enum class SurfaceKind {
  Offscreen,  // selects SDL's offscreen driver unless SDL_VIDEODRIVER names another
  Window,     // a visible desktop window
};

enum class WindowResizing { Fixed, Resizable };

struct GlContextOptions {
  SurfaceKind surface = SurfaceKind::Offscreen;
  int width = 360;   // window pixels (off-screen: the size of the unused surface)
  int height = 640;
  std::string title = "Terrace";
  std::optional<std::pair<int, int>> topLeft;  // window position on the desktop; centred when absent
  WindowResizing resizing = WindowResizing::Resizable;
};

class GlContext {
 public:
  static Result<std::unique_ptr<GlContext>> Create(const GlContextOptions& options);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  SurfaceKind Surface() const { return surface_; }
  SDL_Window* Window() const { return window_; }
  void MakeCurrent();
  void SwapBuffers();
  // The window's size in framebuffer pixels (HiDPI may differ from window units).
  void DrawableSize(int& width, int& height) const;

 private:
  GlContext() = default;
  SurfaceKind surface_ = SurfaceKind::Offscreen;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
};

}  // namespace Terrace
