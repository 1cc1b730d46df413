// The Animation component: a simple player of named clips for one object, the kind UI
// panels and small props use ("show", "hide", a bullet's pulse). One clip plays at a
// time, by scaled (or unscaled) frame time, sampled onto the object and its descendants;
// no state machine, blending or events (those are the Animator's). Owned by its
// GameObject; the clips are shared assets.
//
// When it runs: once a frame in FramePhase::Tweens, like the Animator, so Update reads the
// pose of the previous frame and LateUpdate the new one. Play restarts its clip at 0 and
// the pass of that frame poses time 0; later passes advance by the frame time. A
// non-looping clip stops at its end holding the last pose (IsPlaying turns false in that
// pass); a looping one plays until Stop or another Play. Disabled, or on an inactive
// object, it keeps its clip, time and pose and does not advance.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/tween.h"
#include "engine/core/component.h"

namespace Terrace {

class Animation : public Component {
 public:
  // Name of a clip to play when the component starts; "" plays nothing.
  std::string playAutomatically;
  float speed = 1;  // multiplies the frame time; 0 (or less) holds the current pose
  TimeMode timeMode = TimeMode::Scaled;

  // Adds `clip` under `name`, replacing a clip of that name (which stops if it played).
  // An empty clip is ignored.
  void AddClip(std::shared_ptr<const AnimationClip> clip, std::string name);
  // Plays the clip from its start; false (and nothing changes) when no clip has that name.
  bool Play(std::string_view name);
  // Stops where it is; the pose stays.
  void Stop();
  bool IsPlaying() const { return playing_ >= 0; }
  bool IsPlaying(std::string_view name) const;
  // The clip added under `name`, or nullptr.
  std::shared_ptr<const AnimationClip> Clip(std::string_view name) const;
  int ClipCount() const { return static_cast<int>(clips_.size()); }
  // Seconds into the playing clip (unwrapped for a looping one); 0 when nothing plays.
  float Time() const { return IsPlaying() ? time_ : 0; }

  // One pass now, advancing by `seconds`; the frame hook calls it, tests may too.
  void Advance(float seconds);

 protected:
  void Awake() override;
  void Start() override;

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
  };
  int Find(std::string_view name) const;

  std::vector<Entry> clips_;
  int playing_ = -1;
  float time_ = 0;
  bool fresh_ = false;  // the next pass poses time_ without advancing
  bool started_ = false;
};

}  // namespace Terrace
