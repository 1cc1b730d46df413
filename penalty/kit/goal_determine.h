// The goal judge: from the strike on it watches the ball against the goal's markers (the
// posts' x, the crossbar's height, the goal line and the back of the net) and its zones,
// and announces the outcome once per shot through the class-wide EventFinishShoot(isGoal,
// area): a goal with the zone it went into, or a miss when the ball stops short, rolls
// back, goes wide or stays outside the goal for a second. One per scene (`share`); the
// markers and zones are objects of the scene (SetUpGoalMarkers builds a standard set).
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/single_instance.h"

enum class Area { Top = 0, Left = 1, Right = 2, Normal = 3, CornerLeft = 4, CornerRight = 5, Pole = 6, None = 7 };

class GoalDetermine : public Terrace::Component, public Terrace::SingleInstance<GoalDetermine> {
 public:
  static GoalDetermine* share() { return Instance(); }

  // The verdict of a shot; subscribers: the score system, the sound system, the shooter,
  // the keeper, the auto-reset of the next turn.
  static Terrace::Event<bool, Area>& EventFinishShoot() { return Terrace::PlayerLocal<struct EventFinishShootKey, Terrace::Event<bool, Area>>(); }

  bool _goalCheck = false;  // judging the flying ball
  Terrace::Weak<Terrace::GameObject> _ball;
  // Markers: x of the left (-x) and right post, the crossbar's height, the goal line's z
  // (_pointDown) and the back of the net's z.
  Terrace::Weak<Terrace::GameObject> _pointLeft, _pointRight, _pointUp, _pointDown, _pointBack;
  // Zones, each a box: the object's position is its centre and its scale its size (m).
  Terrace::Weak<Terrace::GameObject> _areaTop, _areaCornerLeft, _areaCornerRight, _areaLeft, _areaRight;
  // The goal's posts (the keeper stands on the bisector between them).
  Terrace::Weak<Terrace::GameObject> _poleLeft, _poleRight;
  // The success marker shown where a goal went in (optional).
  Terrace::Weak<Terrace::GameObject> _goalSuccessIcon;
  Area _poleArea = Area::None;
  Terrace::Vector3 _contactPointWithPole{0, 0, 0};
  Terrace::Vector3 _posPrev{0, 0, 0}, _posCur{0, 0, 0};
  float _count1 = 0, _count2 = 0, _count3 = 0;  // seconds: outside the goal, not approaching, wide
  float _distance = 10;                          // lateral allowance of the last frame, m

  // Raises a verdict as the judge does at the end of a shot, and ends the judging of the
  // current shot (one verdict per shot). Scripted runs and the flow's tests use it.
  static void AnnounceVerdict(bool isGoal, Area area) {
    if (auto* judge = share()) judge->StopJudging();
    EventFinishShoot().Raise(isGoal, area);
  }

  // On the strike: judging starts.
  void eventShoot();
  // The ball touched a post or the crossbar at `contactPoint` while judged.
  void hitPole(Area poleArea, Terrace::Vector3 contactPoint);
  void reset();
  // Ends the judging of the current shot without a verdict (the next turn is being set up).
  void StopJudging() { _goalCheck = false; }
  bool IsJudging() const { return _goalCheck; }
  void setGoalSuccesIcon(Area area, Terrace::Vector3 position);

  // Shows or hides both corner markers (objects that are not set are skipped).
  void SetCornerMarkersActive(bool active) {
    if (auto* o = _areaCornerLeft.Get()) o->SetActive(active);
    if (auto* o = _areaCornerRight.Get()) o->SetActive(active);
  }

  // The zone whose box holds `position`, in the judge's order, or Normal.
  Area AreaAt(Terrace::Vector3 position) const;

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Judge(float deltaTime);
  void Finish(bool isGoal, Area area);
  void TellShooter(bool isGoal, Area area);
  Terrace::Subscription shoot_, contact_;
};

inline bool IsCornerArea(Area area) { return area == Area::CornerLeft || area == Area::CornerRight; }

// Builds the judge's markers and zones as children of its object for a goal of `width`
// between the posts, `height` to the crossbar and a net `depth` deep behind the line at
// z = 0, centred on x = 0: corner zones of 1.5 × 1 m in the top corners, side zones of
// 1.5 m along the posts below them and a top zone along the crossbar between the corners.
void SetUpGoalMarkers(GoalDetermine& judge, float width = 7.32f, float height = 2.44f, float depth = 2.0f);
