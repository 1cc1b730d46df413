/*
 * Plays one named clip at a time on the object's transforms. Play just records the clip and resets
 * the time; the hook added in Awake then calls Advance each frame once Start has run, and Advance
 * does the posing. The playing clip is kept as an index, which stays valid because clips are
 * appended or replaced but never removed.
 */
#include "engine/anim/animation.h"

#include <algorithm>

#include "engine/core/player.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace Terrace {

void Animation::Awake() {
  Keep(player().AddHook(FramePhase::Tweens, [this] {
    if (!started_ || !IsActiveAndEnabled()) return;
    Advance(timeMode == TimeMode::Scaled ? time().deltaTime : time().unscaledDeltaTime);
  }));
}

void Animation::Start() {
  started_ = true;
  if (!playAutomatically.empty()) Play(playAutomatically);
}

int Animation::Find(std::string_view name) const {
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].name == name) return static_cast<int>(i);
  return -1;
}

void Animation::AddClip(std::shared_ptr<const AnimationClip> clip, std::string name) {
  if (!clip) return;
  const int i = Find(name);
  if (i < 0) {
    clips_.push_back({std::move(name), std::move(clip)});
    return;
  }
  // Stops first because time_ was counted against the old clip.
  if (playing_ == i) Stop();
  clips_[static_cast<size_t>(i)].clip = std::move(clip);
}

bool Animation::Play(std::string_view name) {
  const int i = Find(name);
  if (i < 0) return false;
  playing_ = i;
  time_ = 0;
  fresh_ = true;
  return true;
}

void Animation::Stop() {
  playing_ = -1;
  time_ = 0;
  fresh_ = false;
}

bool Animation::IsPlaying(std::string_view name) const {
  return playing_ >= 0 && clips_[static_cast<size_t>(playing_)].name == name;
}

std::shared_ptr<const AnimationClip> Animation::Clip(std::string_view name) const {
  const int i = Find(name);
  return i < 0 ? nullptr : clips_[static_cast<size_t>(i)].clip;
}

void Animation::Advance(float seconds) {
  if (playing_ < 0) return;
  const AnimationClip& clip = *clips_[static_cast<size_t>(playing_)].clip;
  // With frames of 0.02 s at speed 1, the passes after Play pose 0, 0.02, 0.04.
  if (fresh_) {
    fresh_ = false;
  } else {
    time_ += seconds * std::max(0.0f, speed);
  }
  const float length = clip.Length();
  // A long frame still ends on the exact last pose: for a clip of 1 s, 0.98 + 0.05 = 1.03 is posed
  // at 1.
  if (!clip.loop && time_ >= length) {
    clip.SampleAnimation(transform(), length);  // the last pose stays
    Stop();
    return;
  }
  clip.SampleAnimation(transform(), time_);
}

}  // namespace Terrace
