// Frame time of the player, read by components as player().time. Written only by the
// frame loop. During fixed steps deltaTime is the fixed step and time the fixed time.
#pragma once

#include <cstdint>

namespace Terrace {

// Waits, delayed calls and fixed steps that fall due within a microsecond count as due,
// so that float settings such as 0.3f or 0.008f do not slip a frame or a step.
inline constexpr double kTimeEpsilon = 1e-6;

struct Time {
  float deltaTime = 0;            // scaled, capped by maximumDeltaTime; seconds
  float unscaledDeltaTime = 0;    // wall (or simulated) time of the last frame
  float fixedDeltaTime = 0.02f;   // fixed step; the penalty game uses 0.008
  float maximumDeltaTime = 1.0f / 3.0f;  // a long frame advances game time by at most this
  float timeScale = 1.0f;         // 0 pauses scaled time, 0.1 is slow motion
  double time = 0;                // scaled seconds since the player started
  double unscaledTime = 0;
  double fixedTime = 0;           // scaled time of the last fixed step
  double realtimeSinceStartup = 0;
  int64_t frameCount = 0;         // frames begun, 1 during the first frame
  bool inFixedTimeStep = false;
};

}  // namespace Terrace
