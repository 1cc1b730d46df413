#include "engine/anim/limb_ik.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"

namespace Terrace {

namespace {

constexpr float kEpsilon = 1e-6f;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float AngleBetween(const Vector3& a, const Vector3& b) {
  const float la = glm::length(a), lb = glm::length(b);
  if (la < kEpsilon || lb < kEpsilon) return 0;
  return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f));
}

// Any unit vector perpendicular to v (v non-zero).
Vector3 Perpendicular(const Vector3& v) {
  const Vector3 other = std::abs(v.y) < 0.9f * glm::length(v) ? Math::Up : Math::Right;
  return glm::normalize(glm::cross(v, other));
}

// Smallest rotation taking direction `from` onto direction `to`.
Quaternion FromTo(const Vector3& from, const Vector3& to) {
  const float lf = glm::length(from), lt = glm::length(to);
  if (lf < kEpsilon || lt < kEpsilon) return Quaternion{1, 0, 0, 0};
  const Vector3 f = from / lf, t = to / lt;
  const float d = std::clamp(glm::dot(f, t), -1.0f, 1.0f);
  if (d > 1 - 1e-7f) return Quaternion{1, 0, 0, 0};
  if (d < -1 + 1e-7f) return glm::angleAxis(Math::Pi, Perpendicular(f));
  return glm::angleAxis(std::acos(d), glm::normalize(glm::cross(f, t)));
}

void TurnWorld(Transform& bone, const Quaternion& worldDelta) {
  bone.SetRotation(glm::normalize(worldDelta * bone.Rotation()));
}

}  // namespace

TwoBoneIKResult SolveTwoBoneIK(Transform& upper, Transform& middle, const Transform& end, const Vector3& target,
                               std::optional<Vector3> hint) {
  TwoBoneIKResult result;
  if (!Finite(target) || (hint && !Finite(*hint))) return result;
  const Vector3 a = upper.Position();
  const Vector3 b = middle.Position();
  const Vector3 c = end.Position();
  const float lab = glm::length(b - a);
  const float lcb = glm::length(c - b);
  const Vector3 ta = target - a;
  const float targetDistance = glm::length(ta);
  if (lab < kEpsilon || lcb < kEpsilon || targetDistance < kEpsilon) return result;
  result.reached = targetDistance <= lab + lcb && targetDistance >= std::abs(lab - lcb);
  // The reachable distance: never closer than the bones' difference, never beyond their sum.
  const float lat = std::clamp(targetDistance, std::abs(lab - lcb) + kEpsilon, lab + lcb);

  const Vector3 ac = c - a;
  const Vector3 ab = b - a;
  const float acAb0 = AngleBetween(ac, ab);
  const float baBc0 = AngleBetween(a - b, c - b);
  const float acAb1 = std::acos(std::clamp((lcb * lcb - lab * lab - lat * lat) / (-2 * lab * lat), -1.0f, 1.0f));
  const float baBc1 = std::acos(std::clamp((lat * lat - lab * lab - lcb * lcb) / (-2 * lab * lcb), -1.0f, 1.0f));

  // The bend plane's normal: from the current pose, or (limb straight) from the hint or any
  // direction across the limb.
  Vector3 axis = glm::cross(ac, ab);
  if (glm::length(axis) < kEpsilon * glm::length(ac) * lab) {
    if (hint) axis = glm::cross(ac, *hint - a);
    if (glm::length(axis) < kEpsilon) axis = glm::cross(ac, ta);
    if (glm::length(axis) < kEpsilon) axis = Perpendicular(ac);
  }
  axis = glm::normalize(axis);

  // Open or close the elbow, then swing the whole limb onto the target line.
  TurnWorld(upper, glm::angleAxis(acAb1 - acAb0, axis));
  TurnWorld(middle, glm::angleAxis(baBc1 - baBc0, axis));
  TurnWorld(upper, FromTo(end.Position() - a, ta));

  if (hint) {
    // Twist about the shoulder-target line so the elbow faces the hint.
    const Vector3 line = glm::normalize(ta);
    Vector3 elbow = middle.Position() - a;
    Vector3 toward = *hint - a;
    elbow -= line * glm::dot(elbow, line);
    toward -= line * glm::dot(toward, line);
    if (glm::length(elbow) > kEpsilon && glm::length(toward) > kEpsilon) {
      elbow = glm::normalize(elbow);
      toward = glm::normalize(toward);
      const float angle = std::atan2(glm::dot(glm::cross(elbow, toward), line), glm::dot(elbow, toward));
      TurnWorld(upper, glm::angleAxis(angle, line));
    }
  }
  result.solved = true;
  return result;
}

}  // namespace Terrace
