// A named piece of animation: curves that drive properties of an object's descendants
// (found by a relative path of names such as "Hips/Spine/RightArm"; "" is the object
// itself), a length in seconds, a looping flag and timed events. A shared asset (held by
// shared_ptr from controller states); it does not play itself — an Animator samples it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/animation_curve.h"

namespace Terrace {

class Transform;

// The local transform values a curve can drive. Euler angles are degrees (applied z, x, y
// like the rest of the player); quaternion components drive the rotation directly and win
// over Euler curves on the same object.
enum class AnimatedProperty {
  PositionX, PositionY, PositionZ,
  EulerX, EulerY, EulerZ,
  RotationX, RotationY, RotationZ, RotationW,
  ScaleX, ScaleY, ScaleZ,
};

struct CurveBinding {
  std::string path;  // relative to the animated object; "" = the object itself
  AnimatedProperty property = AnimatedProperty::PositionX;
  AnimationCurve curve;  // time in seconds of the clip
};

// A call made when playback passes `time` (seconds into the clip). The handler registered
// under `functionName` on the Animator receives the whole record, arguments included.
struct AnimationEvent {
  float time = 0;
  std::string functionName;
  float floatParameter = 0;
  int intParameter = 0;
  std::string stringParameter;
};

class AnimationClip {
 public:
  explicit AnimationClip(std::string clipName = {}) : name(std::move(clipName)) {}

  std::string name;
  bool loop = false;  // a looping clip repeats; otherwise it holds its last pose

  // Seconds; the explicit length when one was set, else the last key time of any curve.
  float Length() const;
  void SetLength(float seconds);

  // Adds the curve, replacing one already bound to the same path and property.
  void SetCurve(std::string path, AnimatedProperty property, AnimationCurve curve);
  void ClearCurves();
  // Kept in time order; times outside [0, Length()] fire at the nearer end.
  void AddEvent(AnimationEvent event);
  void ClearEvents();

  const std::vector<CurveBinding>& Curves() const { return curves_; }
  const std::vector<AnimationEvent>& Events() const { return events_; }

  // Poses `root`'s descendants at `time` seconds (wrapped or clamped by `loop`), only the
  // properties this clip drives; no state machine, blending or events.
  void SampleAnimation(Transform& root, float time) const;

  // Changes with every edit of the curves, so players of the clip know to bind again.
  uint64_t Revision() const { return revision_; }

 private:
  std::vector<CurveBinding> curves_;
  std::vector<AnimationEvent> events_;
  float length_ = -1;  // < 0: from the curves
  uint64_t revision_ = 1;
};

}  // namespace Terrace
