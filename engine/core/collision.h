// What physics hands to components in trigger and collision callbacks: plain values, valid
// only during the callback. The Collider component itself lives in engine/physics.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace Terrace {

class Collider;
class Component;
class GameObject;
class Rigidbody;

struct ContactPoint {
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 0, 0};  // points from the other object towards this one
  float separation = 0;
};

struct Collision {
  Collider* collider = nullptr;      // the other object's collider
  Rigidbody* rigidbody = nullptr;    // the other object's body, if it has one
  GameObject* gameObject = nullptr;  // the other object
  Vector3 relativeVelocity{0, 0, 0};  // the other's velocity minus this one's, before the step
  std::vector<ContactPoint> contacts;
};

// How the physics engine calls a component's trigger and collision moments, which are
// protected (only the frame loop and physics call them).
struct ContactMoments {
  static void TriggerEnter(Component& c, Collider& other);
  static void TriggerStay(Component& c, Collider& other);
  static void TriggerExit(Component& c, Collider& other);
  static void CollisionEnter(Component& c, const Collision& collision);
  static void CollisionStay(Component& c, const Collision& collision);
  static void CollisionExit(Component& c, const Collision& collision);
};

}  // namespace Terrace
