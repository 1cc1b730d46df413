// The goal judge's side that the game flow listens to: the outcome areas and the
// class-wide verdict EventFinishShoot(isGoal, area), raised once per shot. The judge
// itself (watching the ball against the goal's markers and zones) fills this class in;
// scripted runs and tests announce verdicts through AnnounceVerdict.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"

enum class Area { Top = 0, Left = 1, Right = 2, Normal = 3, CornerLeft = 4, CornerRight = 5, Pole = 6, None = 7 };

class GoalDetermine : public Terrace::Component, public Terrace::SingleInstance<GoalDetermine> {
 public:
  static GoalDetermine* share() { return Instance(); }

  // The verdict of a shot; subscribers: the score system, the sound system, the shooter,
  // the auto-reset of the next turn.
  static inline Terrace::Event<bool, Area> EventFinishShoot;

  bool _goalCheck = false;  // judging the flying ball
  // The top-corner zones; shown as hints during the tutorial.
  Terrace::Weak<Terrace::GameObject> _areaCornerLeft;
  Terrace::Weak<Terrace::GameObject> _areaCornerRight;

  // Raises the verdict exactly as the judge does at the end of a shot.
  static void AnnounceVerdict(bool isGoal, Area area) { EventFinishShoot.Raise(isGoal, area); }

  // Shows or hides both corner markers (objects that are not set are skipped).
  void SetCornerMarkersActive(bool active) {
    if (auto* o = _areaCornerLeft.Get()) o->SetActive(active);
    if (auto* o = _areaCornerRight.Get()) o->SetActive(active);
  }
};

inline bool IsCornerArea(Area area) { return area == Area::CornerLeft || area == Area::CornerRight; }
