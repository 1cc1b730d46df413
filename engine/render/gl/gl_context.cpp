/*
 * Starts SDL's video subsystem, opens a window with an OpenGL ES 3.0 context on it and takes them
 * down in reverse order. Off-screen use gets a hidden window and no vsync. When a step of Create
 * fails, the earlier ones are undone there, and the object is built only once window and context
 * both exist.
 */
#include "engine/render/gl/gl_context.h"

#include <SDL.h>

#include <cstdlib>

namespace Terrace {

Result<std::unique_ptr<GlContext>> GlContext::Create(const GlContextOptions& options) {
  // SDL picks its video driver when the subsystem starts, so the hint has to come first.
  if (options.surface == SurfaceKind::Offscreen && !std::getenv("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Error{std::string("SDL video init failed: ") + SDL_GetError()};
  // SDL reads these attributes while making the window and the context; set later, they would have
  // no effect on either.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.surface == SurfaceKind::Offscreen) {
    flags |= SDL_WINDOW_HIDDEN;
  } else {
    flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizing == WindowResizing::Resizable) flags |= SDL_WINDOW_RESIZABLE;
  }
  const int x = options.topLeft ? options.topLeft->first : SDL_WINDOWPOS_CENTERED;
  const int y = options.topLeft ? options.topLeft->second : SDL_WINDOWPOS_CENTERED;
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), x, y, options.width, options.height, flags);
  if (!window) {
    // The text is copied before the clean-up, whose SDL calls could replace the stored error.
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Error{"SDL window creation failed: " + why};
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Error{"OpenGL ES 3 context creation failed: " + why};
  }
  std::unique_ptr<GlContext> out(new GlContext());
  out->surface_ = options.surface;
  out->window_ = window;
  out->context_ = context;
  // Vsync in a window; off-screen frames should not wait for anything.
  SDL_GL_SetSwapInterval(options.surface == SurfaceKind::Window ? 1 : 0);
  return out;
}

GlContext::~GlContext() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  // SDL counts subsystem starts, so this balances the one in Create and leaves video running for
  // other users.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlContext::MakeCurrent() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

void GlContext::SwapBuffers() { SDL_GL_SwapWindow(window_); }

void GlContext::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

}  // namespace Terrace
