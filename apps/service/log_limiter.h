// A bound on the service's request log: lines pass at a steady rate with a burst (a
// token bucket), the rest are dropped and counted, and once a second a line says how
// many went. A flood of requests then grows the log by the rate times the line length,
// not by the flood; the metrics keep every request's count. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace Terrace::Service {

class LogLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  // linesPerSecond 0: every line passes.
  explicit LogLimiter(double linesPerSecond = 200, double burst = 1000);

  // Whether a line may be written now (a dropped one is counted).
  bool Allow(Clock::time_point now = Clock::now());
  // Lines dropped since the last call (for the summary line).
  uint64_t TakeDropped();
  // Lines dropped since the start.
  uint64_t DroppedTotal() const;

 private:
  const double rate_, burst_;
  mutable std::mutex mutex_;
  double tokens_;
  Clock::time_point last_{};
  uint64_t dropped_ = 0, droppedSinceSummary_ = 0;
};

}  // namespace Terrace::Service
