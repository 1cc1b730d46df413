/*
 * Chooses a window size from the display's usable area and creates the GL window with it. The
 * display query may fail, in which case the logical size is used unscaled.
 */
#include "engine/render/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace Terrace {

WindowSize FitWindowToDisplay(int logicalWidth, int logicalHeight, int displayWidth, int displayHeight,
                              float fraction) {
  if (logicalWidth <= 0 || logicalHeight <= 0) return {};
  const float maxW = float(displayWidth) * fraction, maxH = float(displayHeight) * fraction;
  // The tighter side decides: 1080x1920 on a 1920x1040 display at 0.85 gives min(1.51, 0.46), so
  // the window is 497x884.
  float scale = std::min(maxW / float(logicalWidth), maxH / float(logicalHeight));
  // An unknown display would otherwise scale the window down to 1x1.
  if (displayWidth <= 0 || displayHeight <= 0) scale = 1;
  scale = std::min(scale, 1.0f);
  return {std::max(1, int(std::lround(float(logicalWidth) * scale))),
          std::max(1, int(std::lround(float(logicalHeight) * scale)))};
}

Result<std::unique_ptr<GlContext>> CreatePlayerWindow(int logicalWidth, int logicalHeight, const std::string& title,
                                                      std::optional<std::pair<int, int>> topLeft) {
  int displayW = 0, displayH = 0;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      displayW = usable.w;
      displayH = usable.h;
    }
    // SDL counts subsystem starts, so this ends only the start made for the query.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  const WindowSize size = FitWindowToDisplay(logicalWidth, logicalHeight, displayW, displayH);
  GlContextOptions options;
  options.surface = SurfaceKind::Window;
  options.width = size.width;
  options.height = size.height;
  options.title = title;
  options.resizing = WindowResizing::Resizable;
  options.topLeft = topLeft;
  return GlContext::Create(options);
}

}  // namespace Terrace
