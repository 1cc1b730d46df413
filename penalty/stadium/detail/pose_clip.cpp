/*
 * Turns a few key poses into an animation clip and reflects poses from one side of the figure to
 * the other. A pose maps bone paths to angles; mirroring renames the paths and flips the angles,
 * and MakePoseClip makes curves for each path found in at least one pose, plus the hips' position.
 */
#include "penalty/stadium/detail/pose_clip.h"

#include <set>

namespace Penalty::Detail {

using namespace Terrace;

namespace {

// A single pass keeps a freshly written "Right" from being swapped back, as two replacements in a
// row would do.
std::string SwapSides(const std::string& path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    if (path.compare(i, 4, "Left") == 0) {
      out += "Right";
      i += 4;
    } else if (path.compare(i, 5, "Right") == 0) {
      out += "Left";
      i += 5;
    } else {
      out += path[i++];
    }
  }
  return out;
}

}  // namespace

KeyPose& KeyPose::Both(Bone bone, const Vector3& d) {
  Set(bone, Side::Left, d);
  // A reflection across x = 0 keeps turns about x and reverses those about y and z.
  return Set(bone, Side::Right, {d.x, -d.y, -d.z});
}

KeyPose Mirror(const KeyPose& pose) {
  KeyPose m;
  m.time = pose.time;
  m.hips = {-pose.hips.x, pose.hips.y, pose.hips.z};
  for (const auto& [path, e] : pose.euler) m.euler[SwapSides(path)] = {e.x, -e.y, -e.z};
  return m;
}

std::vector<KeyPose> Mirror(const std::vector<KeyPose>& poses) {
  std::vector<KeyPose> out;
  for (const KeyPose& p : poses) out.push_back(Mirror(p));
  return out;
}

std::shared_ptr<AnimationClip> MakePoseClip(const std::string& name, const std::vector<KeyPose>& poses, bool loop) {
  auto clip = std::make_shared<AnimationClip>(name);
  clip->loop = loop;
  if (poses.empty()) return clip;
  std::set<std::string> paths;
  for (const KeyPose& p : poses)
    for (const auto& entry : p.euler) paths.insert(entry.first);

  auto curve = [&](auto value) {
    AnimationCurve c;
    for (const KeyPose& p : poses) c.AddKey(p.time, value(p));
    c.SetTangents(TangentMode::Smooth);
    return c;
  };
  const std::string hips = BonePath(Bone::Hips);
  clip->SetCurve(hips, AnimatedProperty::PositionX, curve([](const KeyPose& p) { return p.hips.x; }));
  clip->SetCurve(hips, AnimatedProperty::PositionY, curve([](const KeyPose& p) { return p.hips.y; }));
  clip->SetCurve(hips, AnimatedProperty::PositionZ, curve([](const KeyPose& p) { return p.hips.z; }));
  const AnimatedProperty axes[3] = {AnimatedProperty::EulerX, AnimatedProperty::EulerY, AnimatedProperty::EulerZ};
  for (const std::string& path : paths)
    for (int a = 0; a < 3; ++a)
      clip->SetCurve(path, axes[a], curve([&](const KeyPose& p) {
                       // A bone missing from this pose is keyed at zero, so it returns to rest
                       // here instead of holding the angle of a neighbouring pose.
                       auto it = p.euler.find(path);
                       return it == p.euler.end() ? 0.0f : it->second[a];
                     }));
  // The last pose in the list sets the length, so the poses have to come in order of time.
  clip->SetLength(poses.back().time);
  return clip;
}

}  // namespace Penalty::Detail
