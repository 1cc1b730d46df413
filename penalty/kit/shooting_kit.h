// The shooting kit as the game sees it: weak handles to the kit's components in one scene
// (shooter, goal judge, crossing point, keeper and its helpers, wall, slow motion, camera
// rig, auto-reset). The scene builder fills one when it builds the kit and hands it to the
// game's components; a handle reads as empty when that part is missing or gone. It owns
// nothing, and the kit never sees the game: the kit speaks through its class-wide events.
#pragma once

#include "engine/core/handle.h"

class BallTarget;
class CameraManager;
class GoalDetermine;
class GoalKeeper;
class GoalKeeperClone;
class GoalKeeperHorizontalFly;
class GoalKeeperLevel;
class Shoot;
class ShotAutoReset;
class SlowMotion;
class Wall;

struct ShootingKit {
  Terrace::Weak<Shoot> shooter;  // the ball's shooter (a ShootAI in the game)
  Terrace::Weak<GoalDetermine> judge;
  Terrace::Weak<BallTarget> ballTarget;
  Terrace::Weak<GoalKeeper> keeper;
  Terrace::Weak<GoalKeeperHorizontalFly> keeperFly;
  Terrace::Weak<GoalKeeperLevel> keeperLevel;
  Terrace::Weak<GoalKeeperClone> keeperClone;
  Terrace::Weak<Wall> wall;
  Terrace::Weak<SlowMotion> slowMotion;
  Terrace::Weak<CameraManager> cameras;
  Terrace::Weak<ShotAutoReset> autoReset;
};
