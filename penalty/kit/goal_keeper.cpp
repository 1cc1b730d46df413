/*
 * Places the keeper, times his dive and carries his body and hands to the ball's target point.
 * Between strike and verdict each physics step turns the target's offset into animator parameters
 * and starts the save when the ball is near enough in time. The horizontal part reads the
 * resulting animator state every frame, moves the keeper's x along the dive and lets him drift on
 * afterwards, while inverse kinematics pulls the hands to the same target. The level part tunes
 * all this through the delay factor, the extra reach and the animator controllers. reset has to
 * run before each strike, since it restores the hands after a touch.
 */
#include "penalty/kit/goal_keeper.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/task.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/goal_keeper_clone.h"
#include "penalty/kit/shoot.h"

using Terrace::AnimationCurve;
using Terrace::Animator;
using Terrace::AvatarIKGoal;
using Terrace::GameObject;
using Terrace::Keyframe;
using Terrace::Vector3;
namespace Anim = GoalKeeperAnim;

namespace {

bool IsStanding(const Terrace::AnimatorStateInfo& s) {
  return s.IsName(Anim::kIdle) || s.IsName(Anim::kMoveLeft) || s.IsName(Anim::kMoveRight);
}
bool IsSaving(const Terrace::AnimatorStateInfo& s) { return s.IsName(Anim::kSave) || s.IsName(Anim::kSaveCenter); }

Vector3 Ground(Vector3 v) { return {v.x, 0, v.z}; }

}  // namespace

// ---------------------------------------------------------------------------------------
// GoalKeeper

GoalKeeper::GoalKeeper() {
  // The hands reach from the take-off to the end of the dive (the stretch that meets the
  // ball; the fall after it is another state).
  unityFreeHitWeight = AnimationCurve({{0, 0, 0, 0}, {0.3f, 1, 0, 0}, {1, 1, 0, 0}});
  // Fully while the ball is within 3 m of the keeper's plane, not at all from 10 m.
  distanceWeight = AnimationCurve({{0, 1, 0, 0}, {3, 1, 0, 0}, {10, 0, 0, 0}});
  distanceWeight1 = distanceWeight;
}

void GoalKeeper::Awake() {
  // At the start with the shooter's first turn (raised from its Start, perhaps before ours).
  firstTurn_ = Shoot::EventFirstTurnDue().Subscribe([this] { reset(); });
  if (!_animator.Get())
    if (auto* animator = gameObject().GetComponentInChildren<Animator>(Terrace::IncludeInactive::Yes))
      _animator = animator;
  Bind();
}

// May run repeatedly: it fills only unset handles, and boundAnimator_ keeps the same animator from
// being hooked twice. Start and reset call it again to pick up a ball or animator set after Awake.
void GoalKeeper::Bind() {
  if (!_ballBody.Get())
    if (auto* ball = _ball.Get())
      if (auto* body = ball->GetComponent<Terrace::Rigidbody>()) _ballBody = body;
  Animator* animator = _animator.Get();
  if (animator && animator != boundAnimator_) {
    boundAnimator_ = animator;
    idleEnd_ = animator->OnEvent(Anim::kIdleEnd, [this](const Terrace::AnimationEvent&) { onAnimEnd_Idle(); });
    ik_ = animator->OnIK([this](int) { AimHands(); });
  }
}

void GoalKeeper::Start() {
  shoot_ = Shoot::EventShoot().Subscribe([this] { eventShootBegin(); });
  finish_ = GoalDetermine::EventFinishShoot().Subscribe([this](bool, Area) { eventShootFinish(); });
  Bind();
  _previousPos = BallPosition();
  // Keeps FixedUpdate idle until the first strike.
  _isShootEnd = true;
}

void GoalKeeper::OnDestroy() {
  shoot_.Cancel();
  finish_.Cancel();
  idleEnd_.Cancel();
  ik_.Cancel();
}

Vector3 GoalKeeper::TargetPosition() const {
  const GameObject* target = _ballTarget.Get();
  return target ? target->transform().Position() : Vector3{0, 0, 0};
}

Vector3 GoalKeeper::BallPosition() const {
  const GameObject* ball = _ball.Get();
  return ball ? ball->transform().Position() : Vector3{0, 0, 0};
}

void GoalKeeper::eventShootBegin() {
  _isJumped = false;
  _isShootEnd = false;
}

void GoalKeeper::eventShootFinish() { _isShootEnd = true; }

void GoalKeeper::reset() {
  Bind();
  // Used as a factor in GetHitWeight: 1 until the ball is touched, then 0, which takes the hands
  // off the target.
  _isTouchedTheBall = 1;
  _isJumped = true;  // no dive until the next strike
  if (auto* animator = _animator.Get(); animator && animator->Controller()) animator->Play(Anim::kIdle, 0, 0);
  placeGK();
}

void GoalKeeper::placeGK() {
  const GameObject* left = _poleLeft.Get();
  const GameObject* right = _poleRight.Get();
  const Vector3 L = Ground(left ? left->transform().Position() : Vector3{-3.66f, 0, 0});
  const Vector3 R = Ground(right ? right->transform().Position() : Vector3{3.66f, 0, 0});
  const Vector3 B = Ground(BallPosition());
  const float toLeft = glm::length(L - B);
  // A ball on the left post would divide by zero below; the keeper keeps his place.
  if (toLeft < 1e-6f) return;
  // Where the bisector of the angle L-B-R meets the goal line.
  const float k = glm::length(R - B) / toLeft;
  // The bisector splits the goal line in the ratio of the ball's distances to the posts. A ball at
  // x = 3.66, z = -11 is 13.21 m from the left post and 11 m from the right: k = 0.83 and P.x =
  // 0.33, a little towards the nearer post.
  const Vector3 P = (R + k * L) / (1 + k);
  const float span = P.z - B.z;
  // The clamp keeps the keeper between the ball and the goal line, whatever _goalKeeperZ is.
  const float t = std::abs(span) > 1e-6f ? Terrace::Math::Clamp01((_goalKeeperZ - B.z) / span) : 0;
  transform().SetPosition(Ground(B + t * (P - B)));
}

// The order matters: the parameters and the choice of dive in checkJump both use the values
// evaluateTarget has just set. updateFrame tells LateUpdate that a physics step ran.
void GoalKeeper::FixedUpdate() {
  if (_isShootEnd) return;
  updateFrame = true;
  if (isEvaluateTarget) evaluateTarget();
  if (updateParams && BallPosition().z < 0) updateParamToAnimator();
  if (!_isJumped) checkJump();
}

// Maps the target to 0..1 values: _direction is 0 towards -x, 0.5 straight ahead and 1 towards +x.
// With _minDistance 0.5 a target 0.25 m to +x gives (0.25 + 0.5) / 1 = 0.75. _minDistance must be
// above 0 and each maximum above its minimum, or the divisions fail.
void GoalKeeper::evaluateTarget() {
  const Vector3 target = TargetPosition();
  const float dx = target.x - transform().Position().x;
  _direction = (std::clamp(dx, -_minDistance, _minDistance) + _minDistance) / (2 * _minDistance);
  _distance = (std::clamp(std::abs(dx), _minDistance, _maxDistance) - _minDistance) / (_maxDistance - _minDistance);
  _height = (std::clamp(target.y, _minHeight, _maxHeight) - _minHeight) / (_maxHeight - _minHeight);
}

void GoalKeeper::updateParamToAnimator() {
  Animator* animator = _animator.Get();
  if (!animator || !animator->IsActiveAndEnabled()) return;
  Animator* clone = _animatorSave.Get();
  // The clone gets the same values because checkJump takes the dive's length from its current
  // state.
  auto both = [&](const char* name, float value) {
    animator->SetFloat(name, value);
    if (clone && clone != animator) clone->SetFloat(name, value);
  };
  if (_updateDirection) both(Anim::kDirection, _direction);
  both(Anim::kDistance, _distance);
  // After a touch the height stays frozen, so the pose no longer follows the target up or down.
  if (_isTouchedTheBall == 1) both(Anim::kHeight, _height);
}

// Dives once the ball's time to the target's plane fits into the dive. With a 1 s clip, a factor
// of 0.3 and a ball at 20 m/s, the dive waits until 6 m remain; with a factor of 1 and 11 m left
// it starts at once, and the 0.45 s of lateness, times _predictFactor, sets how far into the clip
// it begins.
void GoalKeeper::checkJump() {
  const Animator* clone = _animatorSave.Get();
  const float length = clone ? clone->GetCurrentAnimatorStateInfo(0).length : 1.0f;
  _jumpDuration = length * _delayFactor;
  const Terrace::Rigidbody* body = _ballBody.Get();
  _speedBall = body ? body->Velocity().z : 0;
  // Also covers a ball at rest or without a body, whose zero speed would be a divisor next.
  if (_speedBall <= 0) return;  // a ball rolling back is not dived for
  _timeLeftForBallToReachEndPoint = (TargetPosition().z - BallPosition().z) / _speedBall;
  if (_timeLeftForBallToReachEndPoint < 0 || _timeLeftForBallToReachEndPoint > _jumpDuration) return;
  _isJumped = true;
  _startTime = (_jumpDuration - _timeLeftForBallToReachEndPoint) * _predictFactor;
  doJump(_startTime);
}

// _distance below 0.1 means nearly straight ahead: with limits of 0.5 and 2.5 m, a target less
// than 0.7 m to the side gets the centre save.
void GoalKeeper::doJump(float startTime) {
  if (auto* animator = _animator.Get())
    animator->Play(_distance < 0.1f ? Anim::kSaveCenter : Anim::kSave, 0, startTime);
  isShot = true;
}

// Decides from the animator state what the next physics step may write. In states other than
// standing or saving, such as the fall, all parameters hold.
void GoalKeeper::Update() {
  const Animator* animator = _animator.Get();
  if (!animator) return;
  const auto state = animator->GetCurrentAnimatorStateInfo(0);
  if (IsStanding(state)) {
    updateParams = true;
    _updateDirection = true;
  } else if (IsSaving(state)) {
    if (isShot) {
      isShot = false;
      trueLength = state.length;
    }
    updateParams = true;
    _updateDirection = false;  // the dive keeps its side
  } else {
    updateParams = false;
    _updateDirection = false;
  }
}

void GoalKeeper::LateUpdate() {
  if (!updateFrame) return;
  updateFrame = false;
  hitWeight = GetHitWeight(unityFreeHitWeight);
}

// A product, so one zero factor frees the hands. Halfway through a save, untouched and with the
// ball 3 m from the target's plane, it is 1; at 10 m it is 0. Targets at 2.5 m or higher are not
// reached for.
float GoalKeeper::GetHitWeight(const AnimationCurve& curve) const {
  const Animator* animator = _animator.Get();
  if (!animator) return 0;
  const auto state = animator->GetCurrentAnimatorStateInfo(0);
  const Vector3 target = TargetPosition();
  if (!IsSaving(state) || target.y >= 2.5f) return 0;
  return curve.Evaluate(state.normalizedTime) * static_cast<float>(_isTouchedTheBall) *
         distanceWeight.Evaluate(std::abs(target.z - BallPosition().z));
}

void GoalKeeper::AimHands() {
  Animator* animator = _animator.Get();
  if (!animator) return;
  const Vector3 target = TargetPosition();
  animator->SetIKPosition(AvatarIKGoal::LeftHand, target);
  animator->SetIKPosition(AvatarIKGoal::RightHand, target);
  // The keeper's left is towards +x. At _direction 0.5 both hands get the same weight; at 1 the
  // left gets double and the right none.
  animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, hitWeight * _weight * 2 * _direction);
  animator->SetIKPositionWeight(AvatarIKGoal::RightHand, hitWeight * _weight * 2 * (1 - _direction));
}

// The touch counts at any time, but the event is raised only before the verdict, and again for
// each new contact until then.
void GoalKeeper::OnCollisionEnter(const Terrace::Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag("Ball")) return;
  _isTouchedTheBall = 0;
  if (!_isShootEnd) EventBallHitGK().Raise();
}

// ---------------------------------------------------------------------------------------
// GoalKeeperHorizontalFly

GoalKeeperHorizontalFly::GoalKeeperHorizontalFly() {
  // Most of the travel in the middle of the dive, none before the take-off.
  _curve = AnimationCurve({{0, 0, 0, 0}, {0.1f, 0, 0, 0}, {0.76f, 1, 0, 0}, {1, 1, 0, 0}});
}

void GoalKeeperHorizontalFly::Start() {
  if (!_goalKeeper.Get())
    if (auto* keeper = GetComponent<GoalKeeper>()) _goalKeeper = keeper;
  if (!_animator.Get()) {
    if (auto* keeper = _goalKeeper.Get(); keeper && keeper->_animator.Get()) {
      _animator = keeper->_animator.Get();
    } else if (auto* animator = gameObject().GetComponentInChildren<Animator>(Terrace::IncludeInactive::Yes)) {
      _animator = animator;
    }
  }
  setFlyDistance(0.5f);
  shoot_ = Shoot::EventShoot().Subscribe([this] { eventShoot(); });
  finish_ = GoalDetermine::EventFinishShoot().Subscribe([this](bool isGoal, Area area) { finishShoot(isGoal, area); });
  // Waiting for the frame's end lets components that subscribe in their Start this frame hear the
  // change. The lambda captures nothing and takes self as a parameter, because a coroutine keeps
  // its parameters but not the captures of a lambda that is already gone.
  StartCoroutine([](GoalKeeperHorizontalFly* self) -> Terrace::Task {
    co_await Terrace::EndOfFrame{};
    self->SetIsAIControl(true);
  }(this));
}

void GoalKeeperHorizontalFly::OnDestroy() {
  shoot_.Cancel();
  finish_.Cancel();
}

// Clearing justFinishSaving also stops a drift still running from the last save.
void GoalKeeperHorizontalFly::reset() {
  _postSaveMoveDurationDeltaTime = 0;
  justFinishSaving = false;
  _isShoot = false;
}

void GoalKeeperHorizontalFly::setFlyDistance(float distance) {
  _deltaDistance = distance;
  EventChangeFlyDistance().Raise(distance * 0.25f);
}

// Manual control borrows level 13. From level 5, switching to manual stores 5 in _previousLevel,
// and switching back restores it.
void GoalKeeperHorizontalFly::SetIsAIControl(bool value) {
  _isAIControl = value;
  if (auto* level = _level.Get()) level->setLevel(value ? level->_previousLevel : 13);
  EventChangeIsAIControl().Raise(value);
}

void GoalKeeperHorizontalFly::SetMove(int move) {
  if (auto* animator = _animator.Get()) animator->SetInteger(Anim::kMove, move);
}

void GoalKeeperHorizontalFly::MoveGKToLeft() { SetMove(-1); }
void GoalKeeperHorizontalFly::MoveGKToRight() { SetMove(1); }

void GoalKeeperHorizontalFly::calculateFlyingDistance() {
  const GoalKeeper* keeper = _goalKeeper.Get();
  const GameObject* target = keeper ? keeper->_ballTarget.Get() : nullptr;
  const float targetX = target ? target->transform().Position().x : 0;
  Terrace::Transform& me = keeper ? keeper->transform() : transform();
  const float dx = targetX - me.Position().x;
  _sign = dx > 0 ? 1.0f : (dx < 0 ? -1.0f : 0.0f);
  const float d = std::abs(dx);
  const GoalKeeperClone* clone = _clone.Get();
  // Comparing with exactly 0 works because evaluateTarget clamps: a target at least _minDistance
  // towards -x gives that value, and -x is the keeper's right.
  const float near = clone ? (keeper && keeper->_direction == 0 ? clone->nearDistanceRight : clone->nearDistanceLeft) : 0;
  const float reach = near + _deltaDistance;
  if (_isAIControl) {
    SetMove(0);
    // Sidesteps when the target is beyond near plus 0.3 of the extra reach, 1.15 m in the example
    // above. The sign flips because a move of -1 is to the keeper's left, towards +x.
    if (d > reach - 0.7f * _deltaDistance) SetMove(static_cast<int>(-_sign));
  }
  // Negative when the target is closer than near: the body then moves away from it, so that the
  // hands do not overshoot.
  deltaX = std::clamp(d, 0.0f, std::max(0.0f, reach)) - near;
  beginX = me.Position().x;
  endX = beginX + deltaX * _sign;
  _postSaveMoveSpeed = 2 * deltaX;
  aimed_ = true;
}

// Runs each frame after a save until _postSaveMoveDuration is over, then ends the shot for this
// component. A travel of 0.5 m gives a drift of 1 m/s.
void GoalKeeperHorizontalFly::moveAfterSave() {
  const float dt = time().deltaTime;
  _postSaveMoveDurationDeltaTime += dt;
  if (_postSaveMoveDurationDeltaTime >= _postSaveMoveDuration) {
    _postSaveMoveDurationDeltaTime = 0;
    justFinishSaving = false;
    _isShoot = false;
  }
  Terrace::Transform& me = _goalKeeper.Get() ? _goalKeeper.Get()->transform() : transform();
  Vector3 p = me.Position();
  p.x += dt * _postSaveMoveSpeed * _sign;  // the keeper drifts on after landing
  me.SetPosition(p);
}

void GoalKeeperHorizontalFly::Update() {
  Animator* animator = _animator.Get();
  if (!animator) return;
  const auto state = animator->GetCurrentAnimatorStateInfo(0);
  if (_isShoot) {
    // Aiming again in every standing frame leaves fresh beginX and endX for the moment the dive
    // starts.
    if (IsStanding(state)) {
      calculateFlyingDistance();
    } else if (state.IsName(Anim::kSave)) {
      normalizedTime = state.normalizedTime;
      // An ordinary keeper keeps the aim he had when he took off; _superGoalKeeper corrects his
      // during the first half of the dive. Without an earlier aim it is taken here, as endX would
      // be stale.
      if ((normalizedTime < 0.5f && _superGoalKeeper) || !aimed_) calculateFlyingDistance();
      Terrace::Transform& me = _goalKeeper.Get() ? _goalKeeper.Get()->transform() : transform();
      Vector3 p = me.Position();
      valX = Terrace::Math::Lerp(beginX, endX, _curve.Evaluate(normalizedTime));
      p.x = valX;
      me.SetPosition(p);
      isSaving = true;
      justFinishSaving = false;
    } else {
      // The centre save also ends up here, so it leaves x alone.
      isSaving = false;
    }
    // Starts the drift once, on the frame where the side save is left for another state.
    if (previousIsSaving && !isSaving) justFinishSaving = true;
    previousIsSaving = isSaving;
  } else if (_isAIControl && animator->IsActiveAndEnabled()) {
    SetMove(0);
  }
  if (justFinishSaving) moveAfterSave();
  // Under manual control the sidestep lasts only as long as the button is held.
  if (!_isAIControl && IsStanding(state) && !player().input().GetMouseButton(0) && animator->IsActiveAndEnabled())
    SetMove(0);
}

// ---------------------------------------------------------------------------------------
// GoalKeeperLevel

GoalKeeperLevel::GoalKeeperLevel() {
  // Levels 0 to 2 come first; from 3 to 12 (the game's later shots) the dive reaches a
  // little further each level, up to the corners of the goal; 13 is the keeper under
  // manual control, with level 2's reach.
  _levels = {{1.2f, 0.2f, 0.5f}, {1.5f, 0.5f, 0.9f}, {1.8f, 0.8f, 1.1f}};
  // Level 3 has step 1 and gets 1.9, 0.85 and 1.12; level 12 has step 10 and gets 2.8, 1.3 and
  // 1.3.
  for (int level = 3; level <= 12; ++level) {
    const float step = static_cast<float>(level - 2);
    _levels.push_back({1.8f + 0.1f * step, 0.8f + 0.05f * step, 1.1f + 0.02f * step});
  }
  // Lands at index 13, the number SetIsAIControl passes, so rows added before it would shift the
  // manual level.
  _levels.push_back(_levels[2]);
}

void GoalKeeperLevel::Awake() {
  _responsive = 1;
  _moveSpeed = 1;
  _flyDistance = 0.5f;
  _level = 0;
  _previousLevel = 0;
}

// Returns null for a level without a row; only one that is too high is logged.
const LevelGK* GoalKeeperLevel::getLevelGK(int level) const {
  if (level < 0) return nullptr;
  if (static_cast<size_t>(level) >= _levels.size()) {
    Terrace::Log::Warning("Level " + std::to_string(level) + " excceed tha max level : " + std::to_string(_levels.size()));
    return nullptr;
  }
  return &_levels[static_cast<size_t>(level)];
}

void GoalKeeperLevel::setLevel(int level) {
  const LevelGK* found = getLevelGK(level);
  if (!found) return;
  // A copy, because the events raised below run other code, and a change to _levels could
  // invalidate the pointer.
  const LevelGK record = *found;
  // The highest level is not remembered, so leaving manual control does not lead back to it.
  if (_level != getMaxLevel()) _previousLevel = _level;
  _level = level;

  GoalKeeper* keeper = _goalKeeper.Get();
  // A smaller factor makes checkJump wait longer: with a 1 s clip, level 0 dives 0.3 s before the
  // ball arrives and level 2 up to 1 s before.
  if (keeper) keeper->SetDelayFactor(level == 0 ? 0.3f : (level == 1 ? 0.7f : 1.0f));
  if (auto* fly = _fly.Get()) fly->setFlyDistance(record._flyDistance);

  if (!_animator.Get() && keeper && keeper->_animator.Get()) _animator = keeper->_animator.Get();
  if (!_animatorClone.Get() && keeper && keeper->_animatorSave.Get()) _animatorClone = keeper->_animatorSave.Get();
  const size_t i = static_cast<size_t>(level);
  // A level without a controller of its own keeps the one in use.
  if (i < _animatorControllers.size() && _animatorControllers[i]) {
    _animatorController = _animatorControllers[i];
    if (auto* animator = _animator.Get(); animator && animator->Controller() != _animatorController.get())
      animator->SetController(_animatorController);
  }
  if (i < _animatorControllerClones.size() && _animatorControllerClones[i]) {
    _animatorControllerClone = _animatorControllerClones[i];
    if (auto* clone = _animatorClone.Get(); clone && clone->Controller() != _animatorControllerClone.get())
      clone->SetController(_animatorControllerClone);
  }
  // Raised last, so subscribers find the new reach and controllers in place.
  EventChangeLevel().Raise(record, level);
}
