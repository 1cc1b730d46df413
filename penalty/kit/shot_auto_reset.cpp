/*
 * Raises EventNextShotDue resetAfter seconds after the latest verdict; a newer verdict cancels the
 * pending call and restarts the wait.
 */
#include "penalty/kit/shot_auto_reset.h"

#include "penalty/kit/goal_determine.h"

void ShotAutoReset::Start() {
  verdict_ = GoalDetermine::EventFinishShoot().Subscribe([this](bool, Area) {
    CancelInvoke(&ShotAutoReset::PrepareNextShot);
    Invoke(&ShotAutoReset::PrepareNextShot, resetAfter);
  });
}

void ShotAutoReset::PrepareNextShot() { EventNextShotDue().Raise(); }
