// The desktop window of the player: a phone-shaped (portrait) window scaled to fit the
// display, resizable. Only creation and sizing; the event pump and input belong to the
// player's app. The picture is letterboxed into whatever size the window has.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <string>

#include "engine/render/gl/gl_context.h"

namespace Terrace {

struct WindowSize {
  int width = 0;
  int height = 0;
};

// The largest window with the logical screen's aspect that fits in `fraction` of the
// display (both in pixels), never larger than the logical size itself.
WindowSize FitWindowToDisplay(int logicalWidth, int logicalHeight, int displayWidth, int displayHeight,
                              float fraction = 0.85f);

// A visible, resizable window showing a logical screen of the given size (1080x1920 for
// a portrait phone), scaled to the primary display; centred, or with its top-left corner
// at `topLeft` in desktop pixels.
Result<std::unique_ptr<GlContext>> CreatePlayerWindow(int logicalWidth, int logicalHeight,
                                                      const std::string& title = "Terrace",
                                                      std::optional<std::pair<int, int>> topLeft = std::nullopt);

}  // namespace Terrace
