// What colliders and bodies need of the physics world: to join it when enabled, to leave
// it when disabled, and a collider's bounds. The world (physics_world.h) sits above them
// and implements this; they find it among the player's services under this interface, so
// neither includes the world.
#pragma once

#include <memory>

#include "engine/core/bounds.h"

namespace Terrace {

class Collider;
class Rigidbody;

class PhysicsMembership {
 public:
  virtual ~PhysicsMembership() = default;
  // For weak handles to the world.
  virtual std::weak_ptr<const void> LifetimeToken() const = 0;

 private:
  friend class Collider;
  friend class Rigidbody;
  virtual void Register(Collider& collider) = 0;
  virtual void Unregister(Collider& collider) = 0;
  virtual void Register(Rigidbody& body) = 0;
  virtual void Unregister(Rigidbody& body) = 0;
  virtual Bounds ColliderBounds(const Collider& collider) const = 0;
};

}  // namespace Terrace
