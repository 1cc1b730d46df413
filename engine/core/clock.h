// The player's clock, injected so that headless runs are repeatable: FixedStepClock gives
// every frame the same duration; SteadyClock follows the machine's monotonic clock.
#pragma once

#include <chrono>

namespace Terrace {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the clock started, read once at the start of each frame.
  virtual double FrameStart() = 0;
};

class FixedStepClock final : public Clock {
 public:
  explicit FixedStepClock(double frameSeconds) : step_(frameSeconds) {}
  // The first frame starts one step after zero, so the first frame lasts one step too.
  double FrameStart() override { return static_cast<double>(++frames_) * step_; }
  double Step() const { return step_; }

 private:
  double step_;
  long long frames_ = 0;
};

class SteadyClock final : public Clock {
 public:
  double FrameStart() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace Terrace
