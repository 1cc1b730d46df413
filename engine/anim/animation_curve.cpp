/*
 * Keeps keyframes sorted by time with no two times alike and reads values between them. The
 * constructor and the builders such as Linear put their keys through AddKey, which upholds that
 * order. Evaluate first brings a time outside the keys back into their range by the wrap mode,
 * then EvaluateInside finds the segment and works out the spline there.
 */
#include "engine/anim/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace Terrace {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
  // Going through AddKey sorts the input and drops keys whose time is not finite or already taken;
  // the first key given for a time wins.
  for (const Keyframe& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return AnimationCurve({Keyframe{t0, v1, 0, 0}});
  // Both keys get the line's own slope, which makes the cubic straight: from (0, 1) to (2, 5) it
  // is (5 - 1) / 2 = 2.
  const float slope = (v1 - v0) / (t1 - t0);
  return AnimationCurve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
  if (t0 == t1) return AnimationCurve({Keyframe{t0, v, 0, 0}});
  return AnimationCurve({Keyframe{t0, v, 0, 0}, Keyframe{t1, v, 0, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return AnimationCurve({Keyframe{t0, v1, 0, 0}});
  return AnimationCurve({Keyframe{t0, v0, 0, 0}, Keyframe{t1, v1, 0, 0}});
}

int AnimationCurve::AddKey(const Keyframe& key) {
  // A NaN time would compare false with everything and break the order the searches rely on.
  if (!std::isfinite(key.time)) return -1;
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  if (it != keys_.end() && it->time == key.time) return -1;
  it = keys_.insert(it, key);
  return static_cast<int>(it - keys_.begin());
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
  if (index < 0 || index >= Length()) return -1;
  // Checked before the erase, so a clash with another key's time leaves the curve as it was.
  for (int i = 0; i < Length(); ++i)
    if (i != index && keys_[static_cast<size_t>(i)].time == key.time) return -1;
  keys_.erase(keys_.begin() + index);
  return AddKey(key);
}

void AnimationCurve::RemoveKey(int index) {
  if (index < 0 || index >= Length()) return;
  keys_.erase(keys_.begin() + index);
}

void AnimationCurve::SetTangents(TangentMode mode) {
  const size_t n = keys_.size();
  for (size_t i = 0; i < n; ++i) {
    Keyframe& k = keys_[i];
    float in = 0, out = 0;
    if (mode == TangentMode::Linear) {
      // Unique times keep these divisors from being zero. For keys (0, 0), (1, 2), (3, 2) the
      // middle key gets in = 2 and out = 0.
      if (i > 0) in = (k.value - keys_[i - 1].value) / (k.time - keys_[i - 1].time);
      if (i + 1 < n) out = (keys_[i + 1].value - k.value) / (keys_[i + 1].time - k.time);
      if (i == 0) in = out;
      if (i + 1 == n) out = in;
    } else if (mode == TangentMode::Smooth && i > 0 && i + 1 < n) {
      in = out = (keys_[i + 1].value - keys_[i - 1].value) / (keys_[i + 1].time - keys_[i - 1].time);
    }
    k.inTangent = in;
    k.outTangent = out;
  }
}

float AnimationCurve::StartTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
float AnimationCurve::EndTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

namespace {

// Folds t into [0, range] by the wrap mode; t is measured from the first key.
float Wrap(float t, float range, CurveWrapMode mode) {
  switch (mode) {
    case CurveWrapMode::Clamp:
      return std::clamp(t, 0.0f, range);
    case CurveWrapMode::Loop: {
      float r = std::fmod(t, range);
      // fmod keeps the sign of t, so a time before the first key comes out negative: with range 2,
      // -0.5 becomes 1.5.
      if (r < 0) r += range;
      return r;
    }
    case CurveWrapMode::PingPong: {
      float r = std::fmod(t, 2 * range);
      if (r < 0) r += 2 * range;
      // Past one range the way leads back: with range 2, t = 3 gives 4 - 3 = 1.
      return r > range ? 2 * range - r : r;
    }
  }
  return t;
}

}  // namespace

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0;
  if (keys_.size() == 1 || std::isnan(t)) return keys_.front().value;
  const float start = keys_.front().time;
  const float end = keys_.back().time;
  const float range = end - start;
  if (t < start) {
    if (preWrapMode == CurveWrapMode::Clamp || !std::isfinite(t)) return keys_.front().value;
    t = start + Wrap(t - start, range, preWrapMode);
  } else if (t > end) {
    if (postWrapMode == CurveWrapMode::Clamp || !std::isfinite(t)) return keys_.back().value;
    t = start + Wrap(t - start, range, postWrapMode);
  }
  return EvaluateInside(t);
}

float AnimationCurve::EvaluateInside(float t) const {
  // The segment [k0, k1] holding t.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  if (it == keys_.begin()) return keys_.front().value;
  if (it == keys_.end()) return keys_.back().value;
  const Keyframe& k0 = *(it - 1);
  const Keyframe& k1 = *it;
  if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;  // stepped
  // s runs from 0 to 1 along the segment, so slopes per second are multiplied by dt. At s = 0.5
  // the values weigh 0.5 each and the slopes 0.125 and -0.125.
  const float dt = k1.time - k0.time;
  const float s = (t - k0.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace Terrace
