// Internal to the animation player: one object's local pose while curves are applied to
// it, starting from its rest values. Shared by AnimationClip::SampleAnimation and Animator.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_clip.h"
#include "engine/core/math.h"

namespace Terrace::detail {

enum ChannelBits : unsigned { kPositionChannel = 1, kRotationChannel = 2, kScaleChannel = 4 };

inline unsigned ChannelOf(AnimatedProperty p) {
  switch (p) {
    case AnimatedProperty::PositionX:
    case AnimatedProperty::PositionY:
    case AnimatedProperty::PositionZ:
      return kPositionChannel;
    case AnimatedProperty::ScaleX:
    case AnimatedProperty::ScaleY:
    case AnimatedProperty::ScaleZ:
      return kScaleChannel;
    default:
      return kRotationChannel;
  }
}

struct LocalPose {
  Vector3 position{0, 0, 0};
  Quaternion rotation{1, 0, 0, 0};
  Vector3 scale{1, 1, 1};
};

// Collects curve values on top of a rest pose; Result() composes the rotation.
class PoseBuilder {
 public:
  PoseBuilder(const LocalPose& rest, const Vector3& restEuler)
      : pose_(rest), euler_(restEuler), quat_(rest.rotation) {}

  void Set(AnimatedProperty p, float v) {
    if (!std::isfinite(v)) return;
    switch (p) {
      case AnimatedProperty::PositionX: pose_.position.x = v; break;
      case AnimatedProperty::PositionY: pose_.position.y = v; break;
      case AnimatedProperty::PositionZ: pose_.position.z = v; break;
      case AnimatedProperty::EulerX: euler_.x = v; eulerUsed_ = true; break;
      case AnimatedProperty::EulerY: euler_.y = v; eulerUsed_ = true; break;
      case AnimatedProperty::EulerZ: euler_.z = v; eulerUsed_ = true; break;
      case AnimatedProperty::RotationX: quat_.x = v; quatUsed_ = true; break;
      case AnimatedProperty::RotationY: quat_.y = v; quatUsed_ = true; break;
      case AnimatedProperty::RotationZ: quat_.z = v; quatUsed_ = true; break;
      case AnimatedProperty::RotationW: quat_.w = v; quatUsed_ = true; break;
      case AnimatedProperty::ScaleX: pose_.scale.x = v; break;
      case AnimatedProperty::ScaleY: pose_.scale.y = v; break;
      case AnimatedProperty::ScaleZ: pose_.scale.z = v; break;
    }
  }

  LocalPose Result() const {
    LocalPose out = pose_;
    if (quatUsed_) {
      const float len = glm::length(quat_);
      if (len > 1e-6f) out.rotation = quat_ / len;
    } else if (eulerUsed_) {
      out.rotation = Math::Euler(euler_);
    }
    return out;
  }

 private:
  LocalPose pose_;
  Vector3 euler_;
  Quaternion quat_;
  bool eulerUsed_ = false;
  bool quatUsed_ = false;
};

// Clip time for a playback time in seconds: wrapped for a looping clip, clamped otherwise.
inline float ClipSampleTime(const AnimationClip& clip, double time) {
  const double length = clip.Length();
  if (length <= 0) return 0;
  if (clip.loop) {
    double r = std::fmod(time, length);
    if (r < 0) r += length;
    return static_cast<float>(r);
  }
  return static_cast<float>(std::clamp(time, 0.0, length));
}

}  // namespace Terrace::detail
