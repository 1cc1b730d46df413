/*
 * Refills a token bucket from the time between calls, so no timer runs; one mutex guards tokens,
 * clock and drop counts.
 */
#include "apps/service/log_limiter.h"

#include <algorithm>

namespace Terrace::Service {

LogLimiter::LogLimiter(double linesPerSecond, double burst)
    : rate_(std::max(0.0, linesPerSecond)), burst_(std::max(1.0, burst)), tokens_(std::max(1.0, burst)) {}

bool LogLimiter::Allow(Clock::time_point now) {
  if (rate_ == 0) return true;
  std::lock_guard lock(mutex_);
  // At 200 lines per second, 10 ms adds 2 tokens.
  if (last_ != Clock::time_point{} && now > last_)
    tokens_ = std::min(burst_, tokens_ + std::chrono::duration<double>(now - last_).count() * rate_);
  // An older now must not rewind last_, or the same interval would refill twice.
  if (now > last_) last_ = now;
  if (tokens_ >= 1) {
    tokens_ -= 1;
    return true;
  }
  ++dropped_;
  ++droppedSinceSummary_;
  return false;
}

uint64_t LogLimiter::TakeDropped() {
  std::lock_guard lock(mutex_);
  const uint64_t n = droppedSinceSummary_;
  // Only this count restarts; dropped_ keeps the total.
  droppedSinceSummary_ = 0;
  return n;
}

uint64_t LogLimiter::DroppedTotal() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

}  // namespace Terrace::Service
