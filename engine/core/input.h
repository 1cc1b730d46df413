// Pointer and key input of one frame. Input sources (the window, a headless script, a
// test) queue events; the frame loop applies them at the start of each frame, so a
// component sees the same state for the whole frame. Positions are screen pixels with
// the origin at the bottom left, y up. The mouse is the primary finger. A pointer whose
// press the UI took (it began on a UI element) is the UI's until it lifts: the game-side
// queries (mouse button, touches) do not report it; FrameEvents() still has every event.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace Terrace {

// Up, Down and W, A, S, D walk and turn the desktop AR device.
enum class KeyCode { Escape, Return, Backspace, Delete, Left, Right, Home, End, Tab, Space, Up, Down, W, A, S, D };

struct InputEvent {
  enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text };
  Kind kind = Kind::PointerMove;
  Vector2 position{0, 0};
  int pointerId = 0;   // 0 is the primary finger (the mouse)
  KeyCode key = KeyCode::Escape;
  std::string text;    // UTF-8, for Kind::Text
};

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int fingerId = 0;
  Vector2 position{0, 0};
  Vector2 deltaPosition{0, 0};
  TouchPhase phase = TouchPhase::Stationary;
};

class Input {
 public:
  void Queue(const InputEvent& event) { queued_.push_back(event); }
  // Frame loop: turns the queued events into this frame's state.
  void BeginFrame();

  bool GetMouseButtonDown(int button) const { return button == 0 && down_ && !IsPointerClaimed(0); }
  bool GetMouseButton(int button) const { return button == 0 && (held_ || down_) && !IsPointerClaimed(0); }
  bool GetMouseButtonUp(int button) const { return button == 0 && up_ && !IsPointerClaimed(0); }
  Vector2 MousePosition() const { return position_; }
  Vector2 MouseDelta() const { return delta_; }

  // The fingers the game sees (those the UI took left out).
  int TouchCount() const;
  Touch GetTouch(int index) const;

  // The UI's routing marks each press: taken (it began on a UI element) or not. A taken
  // pointer stays the UI's, in this frame and the next ones, until it lifts.
  void ClaimPointer(int pointerId, bool claimed);
  bool IsPointerClaimed(int pointerId) const;

  bool GetKeyDown(KeyCode key) const;
  bool GetKey(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  // Text typed this frame (UTF-8), for input fields.
  const std::string& InputString() const { return text_; }
  // This frame's events in order, for the UI event system.
  const std::vector<InputEvent>& FrameEvents() const { return frameEvents_; }

 private:
  std::vector<InputEvent> queued_, frameEvents_;
  bool down_ = false, up_ = false, held_ = false;
  Vector2 position_{0, 0}, delta_{0, 0};
  std::vector<Touch> touches_;
  std::vector<int> claimed_;
  std::vector<KeyCode> keysDown_, keysUp_, keysHeld_;
  std::string text_;
};

}  // namespace Terrace
