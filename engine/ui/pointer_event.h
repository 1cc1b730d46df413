// What the event system tells a handler about one pointer: where it is, where it went
// down, how far it moved since the last event, and which objects it pressed and drags.
// Plain values, valid only during the call. Positions are screen pixels, y up.
#pragma once

#include "engine/core/math.h"

namespace Terrace {

class GameObject;

struct PointerEventData {
  int pointerId = 0;             // 0 is the mouse / primary finger
  Vector2 position{0, 0};
  Vector2 delta{0, 0};           // since the previous event of this pointer
  Vector2 pressPosition{0, 0};
  GameObject* pointerEnter = nullptr;  // the object under the pointer (raycast hit)
  GameObject* pointerPress = nullptr;  // the object that took the press
  GameObject* pointerDrag = nullptr;   // the object that takes the drag
  bool dragging = false;
  bool eligibleForClick = false;
  int clickCount = 0;
  double clickTime = 0;          // unscaled seconds of the last click
};

}  // namespace Terrace
