/*
 * Builds the wall by moving weak handles between two lists, _bodiesEditor for the pool and _bodies
 * for the defenders in place. setWall turns the ball's position into an angle and the angle into a
 * head count, then places that many along x. It does so while _isWall is set; otherwise it just
 * hides both lists.
 */
#include "penalty/kit/wall.h"

#include <cmath>

#include "engine/core/transform.h"

using Terrace::GameObject;
using Terrace::Vector3;

void Wall::Awake() {
  _bodies.clear();
  _isWall = false;
  SetActiveWall(false);
}

void Wall::SetActiveWall(bool active) {
  for (auto& body : _bodies)
    if (auto* o = body.Get(); o && o->ActiveSelf() != active) o->SetActive(active);
  for (auto& body : _bodiesEditor)
    if (auto* o = body.Get(); o && o->ActiveSelf() != active) o->SetActive(active);
}

float Wall::AngleOf(Vector3 b) {
  const Vector3 towards{-b.x, -b.y, -b.z};
  if (glm::length(towards) < 1e-6f) return 0;
  const Vector3 d = glm::normalize(towards);
  // atan2 measures from +x, so 90 minus it measures from +z: a ball at (-10, 0, -10) gives 90 - 45
  // = 45.
  return 90 - std::atan2(d.z, d.x) * Terrace::Math::Rad2Deg;
}

int Wall::DefenderCount(float angle) {
  const float a = std::abs(angle);
  if (a < 10) return 6;
  if (a < 20) return 5;
  if (a < 30) return 4;
  if (a < 40) return 3;
  return 2;
}

void Wall::setWall(Vector3 b) {
  if (!_isWall) {
    SetActiveWall(false);
    return;
  }
  const float angle = AngleOf(b);
  const int n = DefenderCount(angle);

  // The pool takes back the standing defenders, then n are drawn from it.
  for (auto& body : _bodies) _bodiesEditor.push_back(body);
  _bodies.clear();
  for (auto& body : _bodiesEditor)
    if (auto* o = body.Get()) o->SetActive(false);
  // Moving the handle out of the pool keeps an entry from being drawn twice; a pool smaller than n
  // gives a shorter wall.
  for (int i = 0; i < n && !_bodiesEditor.empty(); ++i) {
    std::uniform_int_distribution<size_t> pick(0, _bodiesEditor.size() - 1);
    const size_t index = pick(random_);
    _bodies.push_back(_bodiesEditor[index]);
    _bodiesEditor.erase(_bodiesEditor.begin() + static_cast<std::ptrdiff_t>(index));
  }

  // Where the line from the ball to the near post crosses the plane 11 m in front of it.
  const GameObject* pole = angle > 0 ? _poleLeft.Get() : _poleRight.Get();
  const Vector3 post = pole ? pole->transform().Position() : Vector3{angle > 0 ? -3.66f : 3.66f, 0, 0};
  const float planeZ = b.z + 11;
  Vector3 p{b.x, 0, planeZ};
  // A ball at (-11, 0, -22) has an angle of about 26.6; the left post at (-3.66, 0, 0) gives a
  // factor of 11 / 22 and p = (-7.33, 0, -11).
  if (std::abs(post.z - b.z) > 1e-6f) p = b + (post - b) * ((planeZ - b.z) / (post.z - b.z));
  p.y = 0;

  const float s = 0.5f * (angle >= 0 ? 1.0f : -1.0f);
  // In that example four defenders get x = -7.83, -7.33, -6.83 and -6.33.
  float x = p.x - s;
  for (auto& body : _bodies) {
    if (auto* o = body.Get()) {
      o->transform().SetPosition({x, 0, p.z});
      // Facing the ball (the defenders' models look along their +z).
      const Vector3 look{b.x - x, 0, b.z - p.z};
      if (glm::length(look) > 1e-6f) o->transform().SetRotation(Terrace::Math::LookRotation(look));
      o->SetActive(true);
    }
    x += s;
  }
}
