/*
 * Passes velocities, forces and pose requests from callers to the Bullet body behind the
 * component. While body_ is null, reads fall back on the component's own fields or its transform.
 * Velocity changes reach an existing body at once, whereas forces, torques and move targets wait
 * in members until the next step. Enabling registers with the physics service and disabling
 * unregisters.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/physics/detail/bullet_convert.h"
#include "engine/physics/physics_membership.h"

namespace Terrace {

using detail::FromBt;
using detail::ToBt;

Vector3 Rigidbody::Velocity() const { return body_ ? FromBt(body_->getLinearVelocity()) : velocity_; }

void Rigidbody::SetVelocity(const Vector3& velocity) {
  velocity_ = velocity;
  if (!body_) return;
  body_->setLinearVelocity(ToBt(velocity));
  // Setting a velocity does not wake a sleeping Bullet body, so a non-zero one must activate it;
  // zero leaves a resting body asleep.
  if (velocity != Vector3{0, 0, 0}) body_->activate(true);
}

Vector3 Rigidbody::AngularVelocity() const {
  return body_ ? FromBt(body_->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& radiansPerSecond) {
  angularVelocity_ = radiansPerSecond;
  if (!body_) return;
  body_->setAngularVelocity(ToBt(radiansPerSecond));
  if (radiansPerSecond != Vector3{0, 0, 0}) body_->activate(true);
}

Vector3 Rigidbody::Position() const {
  return body_ ? FromBt(body_->getWorldTransform().getOrigin()) : transform().Position();
}

Quaternion Rigidbody::Rotation() const {
  return body_ ? FromBt(body_->getWorldTransform().getRotation()) : transform().Rotation();
}

// Only stores the target: Position() is unchanged for now, and a second call before the step
// replaces the first.
void Rigidbody::MovePosition(const Vector3& position) { movePosition_ = position; }
void Rigidbody::MoveRotation(const Quaternion& rotation) { moveRotation_ = glm::normalize(rotation); }

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (isKinematic) return;
  switch (mode) {
    case ForceMode::Force:
      pendingForce_ += force;
      break;
    case ForceMode::Acceleration:
      // Mass is taken at the call: 3 m/s² on 2 kg adds 6 N, and changing mass later does not
      // rescale it.
      pendingForce_ += force * mass;
      break;
    case ForceMode::Impulse:
      // 10 N·s on 2 kg adds 5 m/s at once; the check keeps a zero mass from dividing.
      if (mass > 0) SetVelocity(Velocity() + force / mass);
      break;
    case ForceMode::VelocityChange:
      SetVelocity(Velocity() + force);
      break;
  }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  if (isKinematic) return;
  // Torque to spin needs the inertia, which only the Bullet body knows.
  const auto inertiaTimes = [this](const Vector3& alpha) {
    // Without a body, mass stands in for the inertia, here and in spinOf.
    if (!body_) return alpha * mass;
    // Bullet keeps the inverse inertia tensor in world axes, so it is inverted back to turn
    // angular acceleration into torque.
    return FromBt(body_->getInvInertiaTensorWorld().inverse() * ToBt(alpha));
  };
  const auto spinOf = [this](const Vector3& impulse) {
    if (!body_) return mass > 0 ? impulse / mass : Vector3{0, 0, 0};
    return FromBt(body_->getInvInertiaTensorWorld() * ToBt(impulse));
  };
  switch (mode) {
    case ForceMode::Force:
      pendingTorque_ += torque;
      break;
    case ForceMode::Acceleration:
      pendingTorque_ += inertiaTimes(torque);
      break;
    case ForceMode::Impulse:
      SetAngularVelocity(AngularVelocity() + spinOf(torque));
      break;
    case ForceMode::VelocityChange:
      SetAngularVelocity(AngularVelocity() + torque);
      break;
  }
}

void Rigidbody::Sleep() {
  // Remembered so that IsSleeping() can answer while there is no body.
  sleepRequested_ = true;
  velocity_ = angularVelocity_ = Vector3{0, 0, 0};
  if (!body_) return;
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  sleepRequested_ = false;
  if (body_) body_->activate(true);
}

bool Rigidbody::IsSleeping() const {
  return body_ ? body_->getActivationState() == ISLAND_SLEEPING : sleepRequested_;
}

void Rigidbody::OnEnable() {
  if (PhysicsMembership* world = player().services().Find<PhysicsMembership>()) {
    world_ = Weak<PhysicsMembership>(world);
    world->Register(*this);
  }
}

void Rigidbody::OnDisable() {
  // The weak handle yields null if no service was found on enabling or the world has since gone,
  // and then there is nothing to leave.
  if (PhysicsMembership* world = world_.Get()) world->Unregister(*this);
  world_.Reset();
}

}  // namespace Terrace
