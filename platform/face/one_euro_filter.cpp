/*
 * Moves a stored value part of the way towards each later sample, by a share that grows with the
 * smoothed speed.
 */
#include "platform/face/one_euro_filter.h"

#include <cmath>

namespace Terrace {

namespace {
// A cutoff of 1 with dt = 1/30 s gives tau = 0.159 and a share of about 0.17.
float Alpha(float cutoff, float dt) {
  const float tau = 1.0f / (2.0f * 3.14159265f * cutoff);
  return 1.0f / (1.0f + tau / dt);
}
}  // namespace

float OneEuroFilter::Filter(float value, double time) {
  if (started_ && time <= time_) return value_;  // the same frame again
  if (!started_) {
    speed_ = 0;
    started_ = true;
    value_ = value;
    time_ = time;
    return value;
  }
  // Positive here, since the first line returned for times that do not advance.
  const float dt = static_cast<float>(time - time_);
  const float rawSpeed = (value - value_) / dt;
  speed_ += Alpha(settings_.derivativeCutoff, dt) * (rawSpeed - speed_);
  const float cutoff = settings_.minCutoff + settings_.beta * std::fabs(speed_);
  value_ += Alpha(cutoff, dt) * (value - value_);
  time_ = time;
  return value_;
}

}  // namespace Terrace
