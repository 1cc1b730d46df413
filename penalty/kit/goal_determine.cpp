/*
 * Follows the ball frame by frame from the strike and decides between goal and miss. eventShoot
 * switches judging on; before the goal line Judge times how long the ball stands still or heads
 * wide, and past the line it tests whether the ball is inside the frame. A goal is given on the
 * first frame inside, a miss once a timer passes one second. Both endings clear _goalCheck, tell
 * the ball's Shoot component and then raise EventFinishShoot. Post touches arrive through a
 * collision event and change the area that a goal reports.
 */
#include "penalty/kit/goal_determine.h"

#include <cmath>

#include "engine/core/collision.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "penalty/kit/shoot.h"

using Terrace::GameObject;
using Terrace::Vector3;

namespace {

constexpr float kStillPerFrame = 1e-4f;  // m

// The fallback stands in for a marker that is not set, so Judge still has a goal to measure:
// without _pointLeft the left post is at x = -3.66.
Vector3 PositionOf(const Terrace::Weak<GameObject>& object, Vector3 fallback) {
  const GameObject* o = object.Get();
  return o ? o->transform().Position() : fallback;
}

// Compares along the world axes, so a zone's rotation has no effect. The faces belong to the box,
// and the absolute half sizes allow a negative scale. An unset zone holds nothing.
bool BoxHolds(const Terrace::Weak<GameObject>& zone, Vector3 p) {
  const GameObject* o = zone.Get();
  if (!o) return false;
  const Vector3 c = o->transform().Position();
  const Vector3 half = o->transform().LossyScale() * 0.5f;
  return std::abs(p.x - c.x) <= std::abs(half.x) && std::abs(p.y - c.y) <= std::abs(half.y) &&
         std::abs(p.z - c.z) <= std::abs(half.z);
}

}  // namespace

void GoalDetermine::Start() {
  shoot_ = Shoot::EventShoot().Subscribe([this] { eventShoot(); });
  // A touch of a post or the crossbar on the way is remembered for the verdict.
  contact_ = Shoot::EventOnCollisionEnter().Subscribe([this](const Terrace::Collision& c) {
    if (!c.gameObject || !c.gameObject->CompareTag("Obstacle")) return;
    const Vector3 point = c.contacts.empty() ? PositionOf(_ball, {0, 0, 0}) : c.contacts.front().point;
    hitPole(Area::Pole, point);
  });
}

void GoalDetermine::OnDestroy() {
  shoot_.Cancel();
  contact_.Cancel();
}

// _posCur starts at the ball's present place because the first Judge copies it into _posPrev; a
// position left from the last shot would falsify that frame's approach test.
void GoalDetermine::eventShoot() {
  _count1 = _count2 = _count3 = 0;
  _goalCheck = true;
  _posCur = PositionOf(_ball, {0, 0, 0});
  _posPrev = _posCur;
  _poleArea = Area::None;
}

// Touches outside a judged shot are dropped, and a later touch replaces an earlier one.
void GoalDetermine::hitPole(Area poleArea, Vector3 contactPoint) {
  if (!_goalCheck) return;
  _poleArea = poleArea;
  _contactPointWithPole = contactPoint;
}

void GoalDetermine::reset() {
  _goalCheck = false;
  _count1 = _count2 = _count3 = 0;
  _poleArea = Area::None;
  if (auto* icon = _goalSuccessIcon.Get()) icon->SetActive(false);
}

void GoalDetermine::setGoalSuccesIcon(Area, Vector3 position) {
  if (auto* icon = _goalSuccessIcon.Get()) {
    icon->transform().SetPosition(position);
    icon->SetActive(true);
  }
}

// In the standard goal x = -3, y = 1 gives Left, x = -3, y = 2 gives CornerLeft, and x = 0, y = 1
// lies in no box and gives Normal.
Area GoalDetermine::AreaAt(Vector3 p) const {
  if (BoxHolds(_areaTop, p)) return Area::Top;
  if (BoxHolds(_areaLeft, p)) return Area::Left;
  if (BoxHolds(_areaRight, p)) return Area::Right;
  if (BoxHolds(_areaCornerLeft, p)) return Area::CornerLeft;
  if (BoxHolds(_areaCornerRight, p)) return Area::CornerRight;
  return Area::Normal;
}

void GoalDetermine::Update() {
  if (_goalCheck) Judge(time().deltaTime);
}

void GoalDetermine::Judge(float dt) {
  GameObject* ball = _ball.Get();
  if (!ball) return;
  _posPrev = _posCur;
  _posCur = ball->transform().Position();
  const Vector3 p = _posCur;

  if (p.z < PositionOf(_pointDown, {0, 0, 0}).z) {
    // A ball at rest shivers by micrometres on the grass: under 0.1 mm a frame it is not
    // approaching (a ball at 0.3 m/s covers 2 mm a frame even at 144 frames a second).
    if (p.z <= _posPrev.z + kStillPerFrame) {
      _count2 += dt;  // stopped or rolling back
    } else {
      _count2 = 0;
      float speed = 0;
      if (auto* body = ball->GetComponent<Terrace::Rigidbody>()) {
        speed = glm::length(body->Velocity());
      } else if (dt > 0) {
        speed = glm::length(_posCur - _posPrev) / dt;
      }
      // A slow ball has to be nearly on target to count as still coming.
      _distance = 10;
      if (speed < 0.3f) {
        _distance = 0;
      } else if (speed < 2) {
        _distance = 4;
      }
      // At 1.5 m/s the allowance is 4 m: a ball at x = 4.5 and moving outwards adds to _count3,
      // while one at 4.5 and closing on the centre clears it.
      if (std::abs(p.x) <= _distance || (std::abs(p.x) <= std::abs(_posPrev.x) && speed >= 0.3f)) {
        _count3 = 0;
      } else {
        _count3 += dt;
      }
    }
  } else {
    // The test uses the ball's position, not its surface. _count1 is not cleared when the ball
    // comes back in front of the line, so it sums the shot's time outside.
    const bool outside = p.z > PositionOf(_pointBack, {0, 0, 2}).z || p.x >= PositionOf(_pointRight, {3.66f, 0, 0}).x ||
                         p.x <= PositionOf(_pointLeft, {-3.66f, 0, 0}).x ||
                         p.y >= PositionOf(_pointUp, {0, 2.44f, 0}).y || p.y <= 0;
    if (outside) {
      _count1 += dt;
    } else {
      _count1 = 0;
      // Judging ends before anyone is told, so a subscriber that asks IsJudging gets false.
      _goalCheck = false;
      Area area = Area::Normal;
      Vector3 at = p;
      if (_poleArea != Area::None) {
        // A goal off the frame reports a corner area whichever part was hit, and its marker goes
        // to the contact point.
        area = Area::CornerLeft;
        at = _contactPointWithPole;
      } else {
        area = AreaAt(p);
      }
      setGoalSuccesIcon(area, at);
      TellShooter(true, area);
      EventFinishShoot().Raise(true, area);
      return;
    }
  }
  if (_count1 > 1 || _count2 > 1 || _count3 > 1) Finish(false, Area::None);
}

void GoalDetermine::Finish(bool isGoal, Area area) {
  _goalCheck = false;
  TellShooter(isGoal, area);
  EventFinishShoot().Raise(isGoal, area);
}

// The shooter below hears the verdict first: its turn is over before anyone else reacts.
void GoalDetermine::TellShooter(bool isGoal, Area area) {
  if (Terrace::GameObject* ball = _ball.Get())
    if (Shoot* shooter = ball->GetComponent<Shoot>()) shooter->goalEvent(isGoal, area);
}

// Markers are placed in world coordinates but sized by local scale, so zone sizes are in metres
// only under a root of scale 1.
void SetUpGoalMarkers(GoalDetermine& judge, float width, float height, float depth) {
  GameObject& root = judge.gameObject();
  const float half = width * 0.5f;
  auto marker = [&](const char* name, Vector3 at) -> GameObject& {
    GameObject& o = root.CreateChild(name);
    o.transform().SetPosition(at);
    return o;
  };
  judge._pointLeft = &marker("pointLeft", {-half, 0, 0});
  judge._pointRight = &marker("pointRight", {half, 0, 0});
  judge._pointUp = &marker("pointUp", {0, height, 0});
  judge._pointDown = &marker("pointDown", {0, 0, 0});
  judge._pointBack = &marker("pointBack", {0, 0, depth});
  // Zones reach from half a metre before the line to half a metre behind the net.
  const float zDepth = depth + 1, zCentre = depth * 0.5f;
  const float band = 1.5f, cornerHeight = 1.0f, topHeight = 0.6f;
  auto zone = [&](const char* name, Vector3 centre, Vector3 size) -> GameObject& {
    GameObject& o = marker(name, centre);
    o.transform().SetLocalScale(size);
    return o;
  };
  // With the default goal the centre is x = -2.91, y = 1.94, so the box spans x -3.66 to -2.16 and
  // y 1.44 to 2.44.
  judge._areaCornerLeft = &zone("areaCornerLeft", {-half + band * 0.5f, height - cornerHeight * 0.5f, zCentre},
                                {band, cornerHeight, zDepth});
  judge._areaCornerRight = &zone("areaCornerRight", {half - band * 0.5f, height - cornerHeight * 0.5f, zCentre},
                                 {band, cornerHeight, zDepth});
  judge._areaLeft = &zone("areaLeft", {-half + band * 0.5f, (height - cornerHeight) * 0.5f, zCentre},
                          {band, height - cornerHeight, zDepth});
  judge._areaRight = &zone("areaRight", {half - band * 0.5f, (height - cornerHeight) * 0.5f, zCentre},
                           {band, height - cornerHeight, zDepth});
  judge._areaTop = &zone("areaTop", {0, height - topHeight * 0.5f, zCentre}, {width - 2 * band, topHeight, zDepth});
}
