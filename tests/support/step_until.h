// Steps a test player until a condition holds, sleeping a millisecond between frames so
// that real network and worker threads get their time (simulated time alone would race
// through a request's deadline). Header-only.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/test_player.h"

namespace Terrace::Testing {

inline bool StepRealtimeUntil(TestPlayer& p, const std::function<bool()>& condition,
                              std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until || p->QuitRequested()) return false;
    p->Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace Terrace::Testing
