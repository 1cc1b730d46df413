// The goalkeeper's side that the game flow drives before every shot: `GoalKeeper`
// (reset, the touch event), `GoalKeeperLevel` (setLevel) and `GoalKeeperHorizontalFly`
// (the dive's per-shot flags). Placement, prediction, the dive and its animation live
// behind these classes; the flow only resets them and sets the level.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/single_instance.h"

class GoalKeeper : public Terrace::Component, public Terrace::SingleInstance<GoalKeeper> {
 public:
  static GoalKeeper* share() { return Instance(); }
  // The ball touched the keeper during a shot (the catch sound).
  static inline Terrace::Event<> EventBallHitGK;

  // Back to the ready position before a shot.
  virtual void reset() { ++resetCount; }
  int resetCount = 0;  // resets since creation, for the flow's own checks
};

class GoalKeeperLevel : public Terrace::Component, public Terrace::SingleInstance<GoalKeeperLevel> {
 public:
  static GoalKeeperLevel* share() { return Instance(); }
  int _level = 0;
  int _previousLevel = 0;

  // Levels 0 to 2 are played; 13 is the keeper under manual control.
  virtual void setLevel(int level) {
    _previousLevel = _level;
    _level = level;
  }
};

class GoalKeeperHorizontalFly : public Terrace::Component, public Terrace::SingleInstance<GoalKeeperHorizontalFly> {
 public:
  static GoalKeeperHorizontalFly* share() { return Instance(); }
  float _postSaveMoveDurationDeltaTime = 0;  // seconds since the save ended
  bool justFinishSaving = false;
  bool _isShoot = false;
};
