/*
 * Turns each verdict into one delayed call that prepares the next shot.
 */
#include "penalty/shot_auto_reset.h"

#include "penalty/game_logic.h"
#include "penalty/goal_determine.h"
#include "penalty/score_system.h"

void ShotAutoReset::Start() {
  verdict_ = GoalDetermine::EventFinishShoot.Subscribe([this](bool, Area) {
    // A further verdict during the delay restarts the wait.
    CancelInvoke(&ShotAutoReset::PrepareNextShot);
    Invoke(&ShotAutoReset::PrepareNextShot, resetAfter);
  });
}

void ShotAutoReset::PrepareNextShot() {
  auto* logic = Penalty::GameLogic::share();
  const auto* score = Penalty::ScoreSystem::share();
  // Without a score system the position is reset.
  if (logic) logic->Reset(score ? score->shouldResetPositon : true, false);
}
