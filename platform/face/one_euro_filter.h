// The One Euro filter: a low-pass filter whose cut-off rises with the signal's speed, so
// that a still signal is steadied hard and a moving one follows without much lag. One
// value per filter; the face tracker keeps one per coordinate. Plain value type.
#pragma once

namespace Terrace {

struct OneEuroSettings {
  float minCutoff = 1.0f;      // Hz at rest: lower steadies more
  float beta = 0.01f;          // cut-off added per unit/s of speed: higher lags less
  float derivativeCutoff = 1;  // Hz, for the speed estimate
};

class OneEuroFilter {
 public:
  explicit OneEuroFilter(OneEuroSettings settings = {}) : settings_(settings) {}
  // The filtered value of `value` taken at `time` seconds; the first call passes it
  // through; a call at a time not after the last returns the last filtered value.
  float Filter(float value, double time);
  void Reset() { started_ = false; }

 private:
  OneEuroSettings settings_;
  bool started_ = false;
  float value_ = 0;
  float speed_ = 0;
  double time_ = 0;
};

}  // namespace Terrace
