/*
 * Prepares the ball for each turn and closes the turn when the verdict arrives. A reset stores the
 * spot, moves the ball, derives speed and steering limit from the distance, and raises the
 * new-turn event last, when the state is complete.
 */
#include "penalty/shoot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/task.h"
#include "engine/core/transform.h"
#include "penalty/camera_manager.h"
#include "penalty/game_logic.h"
#include "penalty/goal_determine.h"
#include "penalty/goal_keeper.h"

using Terrace::Math::Lerp;

// These limits replace the header's defaults, so a reset without arguments draws from the narrower
// ranges.
void Shoot::Awake() {
  _isShooting = true;
  _distanceMaxX = 15;
  _distanceMaxZ = 30;
  _distanceMinX = -15;
}

void Shoot::Start() {
  EventChangeBallLimit.Raise(_ballControlLimit);
  if (auto* logic = Penalty::GameLogic::share()) logic->Reset(true, true);
  if (auto* rig = CameraManager::share()) rig->reset();
  if (auto* keeper = GoalKeeper::share()) keeper->reset();
  verdict_ = GoalDetermine::EventFinishShoot.Subscribe([this](bool isGoal, Area area) { goalEvent(isGoal, area); });
}

void Shoot::reset(float x, float z) {
  _ballPostitionX = x;
  EventChangeBallX.Raise(x);
  _ballPostitionZ = z;
  EventChangeBallZ.Raise(z);
  _isShoot = false;
  _isShooting = true;
  _canControlBall = true;
  transform().SetLocalPosition({x, 0.16f, z});
  // Nearer spots are taken softer: 18 m/s at 16.5 m up to 30 m/s at 30 m and beyond.
  const float t = std::clamp((std::abs(z) - _distanceMinZ) / (_distanceMaxZ - _distanceMinZ), 0.0f, 1.0f);
  // A spot at z = -22 gives t = 5.5 / 13.5, about 0.41, and so about 22.9 m/s.
  _zVelocity = Lerp(_speedMin, _speedMax, t);
  EventChangeSpeedZ.Raise(_zVelocity);
  // Steering ends once the ball has covered three quarters of the way to the goal line.
  _ballControlLimit = transform().Position().z * -0.25f;
  EventDidPrepareNewTurn.Raise();
}

void Shoot::reset(float minX, float maxX, float minZ, float maxZ) {
  // The distribution needs its lower bound first, so swapped limits are put in order.
  std::uniform_real_distribution<float> xs(std::min(minX, maxX), std::max(minX, maxX));
  std::uniform_real_distribution<float> zs(std::min(minZ, maxZ), std::max(minZ, maxZ));
  const float x = minX == maxX ? minX : xs(random_);
  const float z = minZ == maxZ ? minZ : zs(random_);
  reset(-x, -z);
}

void Shoot::disableTouch() {
  // `self` is a parameter, not a capture, because the lambda object is gone when the coroutine
  // resumes.
  StartCoroutine([](Shoot* self) -> Terrace::Task {
    co_await Terrace::EndOfFrame{};
    self->_enableTouch = false;
  }(this));
}

void Shoot::goalEvent(bool, Area) {
  _isShooting = false;
  _canControlBall = false;
}
