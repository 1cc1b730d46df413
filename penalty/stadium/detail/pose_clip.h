// Clips written as a few key poses of the figure in body.h: at each time, the hips'
// position and every bone's local Euler angles (degrees; bones left out are at rest).
// MakePoseClip turns them into smooth curves; Mirror swaps the figure's sides, so a dive
// to the left gives the dive to the right. Building helpers; the clips are shared assets.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/math.h"
#include "penalty/stadium/detail/body.h"

namespace Penalty::Detail {

struct KeyPose {
  float time = 0;  // seconds
  Terrace::Vector3 hips{0, 1, 0};  // local position of the hips, metres
  std::map<std::string, Terrace::Vector3> euler;  // bone path -> local Euler degrees

  KeyPose& Set(Bone bone, Side side, const Terrace::Vector3& degrees) {
    euler[BonePath(bone, side)] = degrees;
    return *this;
  }
  KeyPose& Set(Bone bone, const Terrace::Vector3& degrees) { return Set(bone, Side::Left, degrees); }
  // The same angles on both sides, mirrored (y and z turn the other way on the right).
  KeyPose& Both(Bone bone, const Terrace::Vector3& leftDegrees);
  KeyPose At(float seconds) const {
    KeyPose p = *this;
    p.time = seconds;
    return p;
  }
};

// The pose seen in a mirror across the figure's middle: left and right swap.
KeyPose Mirror(const KeyPose& pose);
std::vector<KeyPose> Mirror(const std::vector<KeyPose>& poses);

// Curves through the poses (smooth tangents); the clip's length is the last pose's time.
std::shared_ptr<Terrace::AnimationClip> MakePoseClip(const std::string& name, const std::vector<KeyPose>& poses,
                                                     bool loop);

}  // namespace Penalty::Detail
