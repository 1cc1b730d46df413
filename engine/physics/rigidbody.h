// A body that physics moves: mass, velocity, gravity, drag, forces. Its shape is every
// collider on its object and on child objects (one compound). A kinematic body follows its
// transform (or MovePosition) and pushes dynamic bodies without being pushed. A component;
// the PhysicsWorld owns the Bullet body behind it while it is enabled.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

class btRigidBody;

namespace Terrace {

class PhysicsMembership;
class PhysicsWorld;

enum class ForceMode {
  Force,           // newtons, spread over the next step
  Acceleration,    // m/s², spread over the next step, mass ignored
  Impulse,         // newton-seconds, at once
  VelocityChange,  // m/s, at once, mass ignored
};

enum class CollisionDetectionMode {
  Discrete,    // overlaps tested at the end of each step; fast thin things can pass
  Continuous,  // swept against the world each step (fast balls); needs the body's one
               // solid collider centred on its origin, else it logs and stays discrete
};

enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
inline bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
}

class Rigidbody final : public Component {
 public:
  // Settings, read by the world before every step.
  float mass = 1;                  // kg
  float drag = 0;                  // 1/s: speed falls by 1/(1 + drag·dt) per step
  float angularDrag = 0.05f;       // the same for spin
  float maxAngularVelocity = 7;    // rad/s; spin is clamped to it
  bool useGravity = true;
  bool isKinematic = false;
  CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  // World-space velocity, m/s, and spin, rad/s about world axes.
  Vector3 Velocity() const;
  void SetVelocity(const Vector3& velocity);
  Vector3 AngularVelocity() const;
  void SetAngularVelocity(const Vector3& radiansPerSecond);

  // Where physics has the body (equal to the transform after each step).
  Vector3 Position() const;
  Quaternion Rotation() const;
  // Moves the body in the next step: a kinematic body sweeps there (pushing what is in
  // the way), a dynamic one is placed there.
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);

  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;

  Weak<PhysicsMembership> world_;
  btRigidBody* body_ = nullptr;  // owned by the world while registered
  Vector3 velocity_{0, 0, 0};    // kept while there is no Bullet body
  Vector3 angularVelocity_{0, 0, 0};
  Vector3 pendingForce_{0, 0, 0};   // N, applied in the next step
  Vector3 pendingTorque_{0, 0, 0};  // N·m
  std::optional<Vector3> movePosition_;
  std::optional<Quaternion> moveRotation_;
  bool sleepRequested_ = false;
};

}  // namespace Terrace
