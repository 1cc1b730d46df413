// The desktop window (or the browser's canvas) as an input source: mouse (the primary
// finger), touch (the first finger down is the primary pointer, later ones the next),
// keys (Escape and the mouse's back button are the Android back key), typed text, focus and
// minimising (application focus and pause) and closing the window (quit). Positions are
// mapped from the window into the player's logical screen, through the letterbox.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/math.h"

struct SDL_Window;

namespace Terrace {

class Player;

// A window point (pixels from the top left) in logical screen pixels (from the bottom
// left, y up), or nothing when it falls on the letterbox bars.
std::optional<Vector2> WindowToScreen(Vector2 windowPoint, Vector2 windowSize, Vector2 screenSize);

class WindowInput {
 public:
  explicit WindowInput(SDL_Window* window) : window_(window) {}
  // Handles every pending window event; call once a frame before Step().
  void Pump(Player& player);

 private:
  static constexpr int kMaxFingers = 10;
  static constexpr int64_t kNoFinger = -1;
  // The pointer a finger is, taking a free one when it comes down; -1 for none.
  int FingerPointer(int64_t finger, bool down);

  SDL_Window* window_;
  bool held_ = false;  // the primary finger (left button) is down
  std::array<int64_t, kMaxFingers> fingers_ = [] {
    std::array<int64_t, kMaxFingers> none{};
    none.fill(kNoFinger);
    return none;
  }();
  std::array<Vector2, kMaxFingers> fingerAt_{};
};

}  // namespace Terrace
