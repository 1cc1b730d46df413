// The predicted crossing point: between the strike and the verdict, every physics step it
// moves its marker to where the ball's flight from its current position and velocity
// (gravity and drag included; steering shows in the next step's velocity) meets the
// keeper's plane (through `_endPoint`, whose up axis is the plane's normal), kept within
// 5 m to either side and 0 to 3 m high. One per scene (`share`); the keeper reads the marker, which in
// the scene is this component's own object.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/single_instance.h"

namespace Terrace {
class Rigidbody;
}

class BallTarget : public Terrace::Component, public Terrace::SingleInstance<BallTarget> {
 public:
  static BallTarget* share() { return Instance(); }

  Terrace::Weak<Terrace::GameObject> _ball;
  Terrace::Weak<Terrace::GameObject> _ballTarget;  // the marker (this object when not set)
  Terrace::Vector3 _previousPos{0, 0, 0};
  Terrace::Weak<Terrace::GameObject> _ballTargetPrevious;
  Terrace::Weak<Terrace::GameObject> _endPoint;  // on the keeper's plane; up = its normal
  Terrace::Weak<Terrace::Rigidbody> _ballRigidBody;
  bool _isShoot = false;

  void event_shoot() { _isShoot = true; }
  void shootFinish() { _isShoot = false; }
  // One prediction now (also done every physics step while a shot flies).
  void Predict();

 protected:
  void Start() override;
  void FixedUpdate() override {
    if (_isShoot) Predict();
  }
  void OnDestroy() override;

 private:
  Terrace::Subscription shoot_, finish_;
};
