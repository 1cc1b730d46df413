// What physics hands to components in trigger and collision callbacks: plain values, valid
// only during the callback. The Collider component itself lives in engine/physics.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace Terrace {

class Collider;
class GameObject;

struct ContactPoint {
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 0, 0};  // points from the other object towards this one
  float separation = 0;
};

struct Collision {
  Collider* collider = nullptr;      // the other object's collider
  GameObject* gameObject = nullptr;  // the other object
  Vector3 relativeVelocity{0, 0, 0};
  std::vector<ContactPoint> contacts;
};

}  // namespace Terrace
