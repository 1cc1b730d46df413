// The angle a card wheel has turned, read from its turning object: what the wheels steer
// and what the highlight frame over the wheel follows.
#pragma once

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace MotmSubmodule {

// Degrees in [0, 360); a turn that lands a hair under 360 reads as 0 (the grid is what matters).
inline float NormalizedWheelAngle(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f - 1e-4f) a = 0;
  return a;
}

// The wheel object's turn about its axis, or 0 without one.
inline float WheelRotation(const Terrace::GameObject* wheel) {
  return wheel ? NormalizedWheelAngle(wheel->transform().LocalEulerAngles().z) : 0.0f;
}

}  // namespace MotmSubmodule
