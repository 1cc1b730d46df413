// The goalkeeper's logic. `GoalKeeper` stands the keeper on the bisector of the angle
// between the ball and the posts, feeds its state machine "direction", "distance" and
// "height" from the predicted crossing point (BallTarget), starts the dive part-way into
// the save clip so that it meets the ball, reaches with the hands and reports a touch of
// the ball. `GoalKeeperHorizontalFly` shuffles the keeper sideways before the shot and
// slides it along the dive; `GoalKeeperLevel` sets the difficulty (dive timing, reach,
// the per-level state machines). One of each per scene (`share`); the keeper's body and
// clips are the scene's, driven here through its Animator.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/single_instance.h"

namespace Terrace {
class Material;
class Rigidbody;
}  // namespace Terrace

enum class Area;
class GoalKeeperClone;
class GoalKeeperHorizontalFly;
class GoalKeeperLevel;

// The state machine's contract.
namespace GoalKeeperAnim {
inline constexpr const char* kIdle = "idle";
inline constexpr const char* kMoveLeft = "move left";
inline constexpr const char* kMoveRight = "move right";
inline constexpr const char* kSave = "save";
inline constexpr const char* kSaveCenter = "save center";
inline constexpr const char* kDirection = "direction";
inline constexpr const char* kDistance = "distance";
inline constexpr const char* kHeight = "height";
inline constexpr const char* kMove = "move";
inline constexpr const char* kIdleEnd = "onAnimEnd_Idle";
}  // namespace GoalKeeperAnim

struct ArmRecord {
  Terrace::Weak<Terrace::GameObject> upper, middle, end;
};

class GoalKeeper : public Terrace::Component, public Terrace::SingleInstance<GoalKeeper> {
 public:
  static GoalKeeper* share() { return Instance(); }
  // The ball touched the keeper during a shot (the catch sound).
  static Terrace::Event<>& EventBallHitGK() { return Terrace::PlayerLocal<struct EventBallHitGKKey, Terrace::Event<>>(); }

  Terrace::Weak<Terrace::GameObject> _ball;        // the shooter's object
  Terrace::Weak<Terrace::Rigidbody> _ballBody;     // its body (found on `_ball` when not set)
  Terrace::Weak<Terrace::GameObject> _poleLeft, _poleRight;  // the posts: the keeper stands on their bisector
  Terrace::Weak<Terrace::GameObject> _ballTarget;  // the predicted crossing point
  float _weight = 1;                               // overall weight of the hand reach
  Terrace::Weak<Terrace::Animator> _animator;      // the visible keeper
  Terrace::Weak<Terrace::Animator> _animatorSave;  // the clone: its state's length times the dive
  bool isLook = true;
  Terrace::AnimationCurve unityFreeHitWeight;  // hand reach over the dive's normalised time
  Terrace::AnimationCurve distanceWeight;      // hand reach over the ball's remaining distance, m
  Terrace::AnimationCurve distanceWeight1;
  ArmRecord armLeft, armRight;
  bool isShot = false;
  bool useLimb = false, useFBBIK = true;
  bool isEvaluateTarget = true;
  bool updateParams = true;
  float hitWeight = 0;
  float _height = 0, _distance = 0, _direction = 0;
  float _minDistance = 0.4f, _maxDistance = 2.4f;  // lateral reach, m
  float _minHeight = 0.3f, _maxHeight = 1.8f;      // m
  Terrace::Weak<Terrace::GameObject> _endPoint;
  float _temp = 0, _freeTime = 0.5f, _freeTimeCount = 0, _startTime = 0, _speedBall = 0;
  Terrace::Vector3 _deltaPos{0, 0, 0};
  float trueLength = 0;
  Terrace::Vector3 posTemp{0, 0, 0}, _previousPos{0, 0, 0};
  float _predictFactor = 2;  // how far into the dive clip a late dive starts
  float _delayFactor = 1;    // share of the save clip's length the dive is timed with
  float _goalKeeperZ = -0.5f;  // m, the keeper's stand in front of the line
  bool updateFrame = false;
  float _jumpDuration = 1;  // s
  float _timeLeftForBallToReachEndPoint = 0;
  bool _isJumped = true;
  bool _updateDirection = true;
  bool _isShootEnd = true;
  int _isTouchedTheBall = 1;  // 0 once the ball touched the keeper in this shot
  std::shared_ptr<Terrace::Material> _matGK;
  Terrace::AnimationCurve curveLinear = Terrace::AnimationCurve::Linear(0, 0, 1, 1);

  GoalKeeper();

  // Back to the ready position before a shot: idle, on the bisector, no dive until the strike.
  virtual void reset();
  void eventShootBegin();
  void eventShootFinish();
  void placeGK();
  void evaluateTarget();
  void updateParamToAnimator();
  void checkJump();
  void doJump(float startTime);
  float GetHitWeight(const Terrace::AnimationCurve& curve) const;
  // The end of the idle clip stands the keeper ready again, but never while a shot is in
  // flight: the reset would cancel the dive it is about to make.
  void onAnimEnd_Idle() {
    if (_isShootEnd) reset();
  }
  // The share of the save clip's length the dive is timed with (set by the level).
  void SetDelayFactor(float factor) { _delayFactor = factor; }

 protected:
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;
  void OnCollisionEnter(const Terrace::Collision& collision) override;
  void OnDestroy() override;

 private:
  void Bind();
  void AimHands();
  Terrace::Vector3 TargetPosition() const;
  Terrace::Vector3 BallPosition() const;
  Terrace::Subscription shoot_, finish_, idleEnd_, ik_, firstTurn_;
  const Terrace::Animator* boundAnimator_ = nullptr;
};

class GoalKeeperHorizontalFly : public Terrace::Component, public Terrace::SingleInstance<GoalKeeperHorizontalFly> {
 public:
  static GoalKeeperHorizontalFly* share() { return Instance(); }
  static Terrace::Event<float>& EventChangeFlyDistance() { return Terrace::PlayerLocal<struct EventChangeFlyDistanceKey, Terrace::Event<float>>(); }
  static Terrace::Event<bool>& EventChangeIsAIControl() { return Terrace::PlayerLocal<struct EventChangeIsAIControlKey, Terrace::Event<bool>>(); }

  Terrace::Weak<GoalKeeper> _goalKeeper;      // this object's keeper when not set
  Terrace::Weak<GoalKeeperClone> _clone;      // the dive's reach on either side
  Terrace::Weak<GoalKeeperLevel> _level;      // manual control is its last level
  Terrace::Weak<Terrace::Animator> _animator;
  float _deltaDistance = 1;         // extra reach of the level, m
  bool _superGoalKeeper = false;    // re-aims during the first half of a dive
  bool _isShoot = false;
  Terrace::AnimationCurve _curve;   // dive travel over the dive's normalised time (0 to 1)
  bool _isAIControl = false;
  float deltaX = 0, beginX = 0, endX = 0;
  float _postSaveMoveSpeed = 1;               // m/s
  float _postSaveMoveDuration = 1;            // s
  float _postSaveMoveDurationDeltaTime = 0;   // s since the save ended
  float _sign = 0;
  bool previousIsSaving = false, isSaving = false, justFinishSaving = false;
  float normalizedTime = 0, valX = 0;

  GoalKeeperHorizontalFly();

  void reset();
  void eventShoot() {
    _isShoot = true;
    aimed_ = false;
  }
  void finishShoot(bool, Area) { _isShoot = false; }
  void setFlyDistance(float distance);
  void calculateFlyingDistance();
  void moveAfterSave();
  void MoveGKToLeft();
  void MoveGKToRight();
  bool IsAIControl() const { return _isAIControl; }
  void SetIsAIControl(bool value);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void SetMove(int move);
  Terrace::Subscription shoot_, finish_;
  // The travel has been worked out for this shot. A dive started in the strike's own
  // physics step has had no frame standing to do it, and would fly to the last ball's place.
  bool aimed_ = false;
};

// One difficulty level of the keeper.
struct LevelGK {
  float _responsive = 1;
  float _moveSpeed = 1;
  float _flyDistance = 0.5f;  // m of extra dive reach
};

class GoalKeeperLevel : public Terrace::Component, public Terrace::SingleInstance<GoalKeeperLevel> {
 public:
  static GoalKeeperLevel* share() { return Instance(); }
  static Terrace::Event<LevelGK, int>& EventChangeLevel() { return Terrace::PlayerLocal<struct EventChangeLevelKey, Terrace::Event<LevelGK, int>>(); }

  std::vector<LevelGK> _levels;  // fourteen; 0 to 12 are played (up the ladder), 13 is manual control
  // One state machine per level for the keeper and for its clone (empty: keep the current one).
  std::vector<std::shared_ptr<const Terrace::AnimatorController>> _animatorControllers, _animatorControllerClones;
  float _responsiveIncrease = 0, _moveSpeedIncrease = 0, _flyDistanceIncrease = 0;
  float _responsive = 1, _moveSpeed = 1, _flyDistance = 0.5f;
  Terrace::Weak<Terrace::Animator> _animator, _animatorClone;
  std::shared_ptr<const Terrace::AnimatorController> _animatorController, _animatorControllerClone;
  // The keeper whose dive timing and the fly whose reach each level sets.
  Terrace::Weak<GoalKeeper> _goalKeeper;
  Terrace::Weak<GoalKeeperHorizontalFly> _fly;
  int _level = 0;
  int _previousLevel = 0;

  GoalKeeperLevel();

  virtual void setLevel(int level);
  // The record of `level`, or nullptr (with a warning) past the last one.
  const LevelGK* getLevelGK(int level) const;
  int getMaxLevel() const { return static_cast<int>(_levels.size()) - 1; }

 protected:
  void Awake() override;
};
