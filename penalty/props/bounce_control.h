// BounceControl: makes the ball leave every surface it hits as a mirror image of how it
// came, scaled by bounciness (0 stops it dead, 1 keeps its speed). Put it on the ball
// (or on any object whose collision moments should bounce the ball). It replaces the
// physics engine's own bounce for those contacts. A component; the ball belongs to the
// scene.
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace Terrace {
class GameObject;
}

class BounceControl final : public Terrace::Component {
 public:
  float bounciness = 0.3f;            // clamped to 0..1 when it starts
  Terrace::Weak<Terrace::GameObject> Ball;  // carries the Rigidbody
  // The ball's velocity as it came into the latest physics step, m/s.
  Terrace::Vector3 lastVelocity{0, 0, 0};

 protected:
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Terrace::Collision& collision) override;

 private:
  // The velocity read after the previous step: the world steps before the components'
  // fixed step, so this is what the ball had before the step that made the contact.
  Terrace::Vector3 afterPreviousStep_{0, 0, 0};
};
