/*
 * Stores a clip's curves and events and poses a hierarchy from them. Sampling groups the curves by
 * target, builds each target's pose from its current one and writes back just the channels that
 * were driven. Changes to curves or length raise the revision; changes to events do not.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/anim/detail/animation_pose.h"
#include "engine/core/transform.h"

namespace Terrace {

float AnimationClip::Length() const {
  if (length_ >= 0) return length_;
  float end = 0;
  // Curves ending at 1 and 2.5 give 2.5; no curves give 0.
  for (const CurveBinding& c : curves_) end = std::max(end, c.curve.EndTime());
  return end;
}

void AnimationClip::SetLength(float seconds) {
  // NaN or infinity drops the explicit length, so the curves decide again; a negative number
  // becomes an explicit 0.
  length_ = std::isfinite(seconds) ? std::max(0.0f, seconds) : -1.0f;
  ++revision_;
}

void AnimationClip::SetCurve(std::string path, AnimatedProperty property, AnimationCurve curve) {
  ++revision_;
  for (CurveBinding& c : curves_) {
    if (c.path == path && c.property == property) {
      c.curve = std::move(curve);
      return;
    }
  }
  curves_.push_back(CurveBinding{std::move(path), property, std::move(curve)});
}

void AnimationClip::ClearCurves() {
  curves_.clear();
  ++revision_;
}

void AnimationClip::AddEvent(AnimationEvent event) {
  // upper_bound places a new event after those of equal time, so ties keep the order they were
  // added in.
  auto it = std::upper_bound(events_.begin(), events_.end(), event.time,
                             [](float t, const AnimationEvent& e) { return t < e.time; });
  events_.insert(it, std::move(event));
}

void AnimationClip::ClearEvents() { events_.clear(); }

void AnimationClip::SampleAnimation(Transform& root, float time) const {
  const float t = detail::ClipSampleTime(*this, time);
  // Group the curves by target so partial Euler or quaternion curves compose once.
  std::map<Transform*, std::vector<const CurveBinding*>> byTarget;
  for (const CurveBinding& c : curves_) {
    Transform* target = c.path.empty() ? &root : root.Find(c.path);
    // A path that finds nothing is skipped, and the other curves still apply.
    if (target) byTarget[target].push_back(&c);
  }
  for (auto& [target, curves] : byTarget) {
    // The current pose fills in what no curve drives: a lone PositionX curve keeps y and z.
    const detail::LocalPose rest{target->LocalPosition(), target->LocalRotation(), target->LocalScale()};
    detail::PoseBuilder builder(rest, target->LocalEulerAngles());
    unsigned channels = 0;
    for (const CurveBinding* c : curves) {
      builder.Set(c->property, c->curve.Evaluate(t));
      channels |= detail::ChannelOf(c->property);
    }
    const detail::LocalPose pose = builder.Result();
    if (channels & detail::kPositionChannel) target->SetLocalPosition(pose.position);
    if (channels & detail::kRotationChannel) target->SetLocalRotation(pose.rotation);
    if (channels & detail::kScaleChannel) target->SetLocalScale(pose.scale);
  }
}

}  // namespace Terrace
