// The keeper's clone: an invisible copy of the keeper whose state machine times the dive
// (GoalKeeper reads its current state's length) and which measures, every physics step,
// how far it stands from each of its two points along x: the reach the sideways dive works
// from. The scene gives it the points the dive's glove reaches on either side.
// One per scene (`share`); it owns nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"

class GoalKeeperClone : public Terrace::Component, public Terrace::SingleInstance<GoalKeeperClone> {
 public:
  static GoalKeeperClone* share() { return Instance(); }

  Terrace::Weak<Terrace::GameObject> _pointLeft, _pointRight;  // the reach on each side
  float nearDistanceLeft = 0, nearDistanceRight = 0;          // m along x
  Terrace::Transform* cacheTrans = nullptr;                   // its own transform

  // Measures the two distances now (also done every physics step).
  void Measure();

 protected:
  void Awake() override { cacheTrans = &transform(); }
  void FixedUpdate() override { Measure(); }
};
