/*
 * Slows the game clock for a while when a chosen shot comes near the goal's centre. The strike
 * decides whether this shot qualifies, FixedUpdate sets the time scale at each step, and reset
 * arms the effect again, since _slowMotionActive stays set once the time is used up.
 */
#include "penalty/kit/slow_motion.h"

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "penalty/kit/shoot.h"

void SlowMotion::Awake() {
  _mode = "Never";
  transform().SetPosition({0, 0, 0});  // the goal's centre
}

void SlowMotion::Start() { shoot_ = Shoot::EventShoot().Subscribe([this] { eventShootStart(); }); }

void SlowMotion::eventShootStart() {
  _count += 1;
  if (_slowMotionAfterCount == 0) {
    _count = 0;
    _slowMotion = true;
    return;
  }
  if (_mode == "Sometimes") {
    // With _slowMotionAfterCount at 3 the count runs 1, 2, 3 and the division gives 0, 0, 1: every
    // third shot is slow.
    _slowMotion = _count / _slowMotionAfterCount == 1;
  } else if (_mode == "Always") {
    _slowMotion = true;
  } else {
    _slowMotion = false;
  }
  _count = _count % _slowMotionAfterCount;
}

void SlowMotion::FixedUpdate() {
  Terrace::Time& clock = player().time();
  clock.timeScale = 1;
  if (!_slowMotion) return;
  const Terrace::GameObject* ball = _ball.Get();
  if (!_slowMotionActive && ball &&
      glm::length(ball->transform().Position() - transform().Position()) < _slowMotionRange) {
    _slowMotionTimeCount = 0;
    _slowMotionActive = true;
  }
  if (_slowMotionActive && _slowMotionTimeCount < _slowMotionTime) {
    // Dividing by the scale turns slowed time back into real seconds.
    _slowMotionTimeCount += clock.deltaTime / _slowMotionTimeScale;
    clock.timeScale = _slowMotionTimeScale;
  }
}

void SlowMotion::reset() {
  _slowMotionActive = false;
  SetEnabled(true);
  player().time().timeScale = 1;
}

void SlowMotion::pause() {
  _currentTimeScale = player().time().timeScale;
  // While enabled, FixedUpdate would put the scale back to 1.
  SetEnabled(false);
  player().time().timeScale = 0;
}

void SlowMotion::unPause() {
  SetEnabled(true);
  player().time().timeScale = _currentTimeScale;
}
