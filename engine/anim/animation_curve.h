// A float over time from keyframes: each key has a time (s), a value and the slopes on
// either side (value per second); between two keys the value follows a cubic Hermite
// spline. Outside the keys the curve clamps, loops or ping-pongs. A plain value type
// (copied into clips and components); it knows nothing of objects or the frame loop.
#pragma once

#include <cstddef>
#include <vector>

namespace Terrace {

struct Keyframe {
  float time = 0;        // seconds (or any unit the user of the curve picks)
  float value = 0;
  float inTangent = 0;   // slope arriving at the key; infinite = step (hold the previous value)
  float outTangent = 0;  // slope leaving the key; infinite = step (hold this value)
};

enum class CurveWrapMode {
  Clamp,     // hold the first/last key's value
  Loop,      // repeat the keyed range
  PingPong,  // repeat it forwards, then backwards
};

// How SetTangents shapes the keys' slopes.
enum class TangentMode {
  Flat,    // every slope 0: eases in and out of each key
  Linear,  // straight lines between keys
  Smooth,  // slope through the neighbours (Catmull-Rom like), flat at the ends
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // The value v from t0 to t1.
  static AnimationCurve Constant(float t0, float t1, float v);
  // From (t0, v0) to (t1, v1), starting and ending with slope 0.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  // The value at time t; 0 for a curve without keys, the only value for one key.
  float Evaluate(float t) const;

  // Inserts in time order; returns the key's index, or -1 when a key already has this time.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }
  // Replaces key `index` (re-sorted by time); returns its new index, -1 on a bad index or
  // a time already taken by another key.
  int MoveKey(int index, const Keyframe& key);
  void RemoveKey(int index);
  void SetTangents(TangentMode mode);

  const std::vector<Keyframe>& Keys() const { return keys_; }
  int Length() const { return static_cast<int>(keys_.size()); }
  const Keyframe& operator[](int index) const { return keys_.at(static_cast<std::size_t>(index)); }
  // Time of the first and last key (0 without keys).
  float StartTime() const;
  float EndTime() const;

  CurveWrapMode preWrapMode = CurveWrapMode::Clamp;   // before the first key
  CurveWrapMode postWrapMode = CurveWrapMode::Clamp;  // after the last key

 private:
  float EvaluateInside(float t) const;
  std::vector<Keyframe> keys_;  // sorted by time, times unique
};

}  // namespace Terrace
