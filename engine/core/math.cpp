/*
 * Rotation and scalar helpers, stateless and working in degrees at the interface and radians
 * inside. EulerAngles reverses the y * x * z product that Euler builds, so the two must change
 * together.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace Terrace::Math {

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  // The axis may have any length except zero, which cannot be normalized.
  return glm::angleAxis(degrees * Deg2Rad, glm::normalize(axis));
}

Quaternion Euler(const Vector3& d) {
  return AngleAxis(d.y, Up) * AngleAxis(d.x, Right) * AngleAxis(d.z, Forward);
}

static float Wrap360(float degrees) {
  // fmod keeps the sign, so -90 becomes 270. A tiny negative plus 360 can round to exactly 360,
  // which the last test brings back to 0.
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vector3 EulerAngles(const Quaternion& q) {
  // R = Ry * Rx * Rz; glm matrices are column-major, m[col][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int row, int col) { return m[col][row]; };
  // Rounding can push the entry just past 1, where asin would return NaN.
  const float sinX = std::clamp(-at(1, 2), -1.0f, 1.0f);
  float x = std::asin(sinX);
  float y, z;
  if (std::abs(sinX) > 0.99999f) {
    // Looking straight up or down: z folds into y.
    z = 0;
    // With z at 0 these entries are sin y and cos y.
    y = std::atan2(-at(2, 0), at(0, 0));
  } else {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  }
  return {Wrap360(x * Rad2Deg), Wrap360(y * Rad2Deg), Wrap360(z * Rad2Deg)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return Quaternion{1, 0, 0, 0};
  const Vector3 f = forward / len;
  Vector3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Forward parallel to up: pick any right that is perpendicular.
    r = glm::cross(std::abs(f.y) < 0.9f ? Up : Right, f);
  }
  r = glm::normalize(r);
  const Vector3 u = glm::cross(f, r);
  glm::mat3 m;
  m[0] = r;
  m[1] = u;
  m[2] = f;
  return glm::normalize(glm::quat_cast(m));
}

float Angle(const Quaternion& a, const Quaternion& b) {
  // q and -q are the same rotation, hence the abs; the min keeps acos in its domain.
  const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return 2.0f * std::acos(d) * Rad2Deg;
}

float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }

float DeltaAngle(float current, float target) {
  // From 10 to 350, Repeat gives 340, which becomes -20.
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Equal ends would divide by zero, so they give 0.
float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }

float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

bool Approximately(float a, float b) {
  // The tolerance scales with the larger magnitude, with a tiny floor for values near zero.
  return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-37f * 8.0f);
}

}  // namespace Terrace::Math
