// The shooter on the ball's object: an upward swipe becomes the ball's launch (aimed where
// the finger's ray meets the ground), the finger bends the ball for three quarters of its
// way, the forward speed stays constant, and each turn puts the ball on a new spot (its
// parent faces the goal's centre; velocities are in that frame). Not the verdict nor the
// keeper; it knows nothing of the game, which hears its events and sets its state.
#pragma once

#include <optional>
#include <random>

#include "engine/core/collision.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/single_instance.h"
#include "engine/physics/physics_world.h"

namespace Terrace {
class Camera;
class Rigidbody;
class TrailRenderer;
}  // namespace Terrace


enum class Area;

enum class ScreenOrientation { Portrait, Landscape };

class Shoot : public Terrace::Component, public Terrace::SingleInstance<Shoot> {
 public:
  static Shoot* share() { return Instance(); }

  // Class-wide events (each player has its own); raising one without subscribers does nothing.
  // The ball has been struck
  static Terrace::Event<>& EventShoot() { return Terrace::PlayerLocal<struct EventShootKey, Terrace::Event<>>(); }
  // Forward speed, m/s
  static Terrace::Event<float>& EventChangeSpeedZ() { return Terrace::PlayerLocal<struct EventChangeSpeedZKey, Terrace::Event<float>>(); }
  // Spot z, m
  static Terrace::Event<float>& EventChangeBallZ() { return Terrace::PlayerLocal<struct EventChangeBallZKey, Terrace::Event<float>>(); }
  // Spot x, m
  static Terrace::Event<float>& EventChangeBallX() { return Terrace::PlayerLocal<struct EventChangeBallXKey, Terrace::Event<float>>(); }
  // Steering limit, m
  static Terrace::Event<float>& EventChangeBallLimit() { return Terrace::PlayerLocal<struct EventChangeBallLimitKey, Terrace::Event<float>>(); }
  // Every contact of the ball
  static Terrace::Event<const Terrace::Collision&>& EventOnCollisionEnter() { return Terrace::PlayerLocal<struct EventOnCollisionEnterKey, Terrace::Event<const Terrace::Collision&>>(); }
  static Terrace::Event<>& EventDidPrepareNewTurn() { return Terrace::PlayerLocal<struct EventDidPrepareNewTurnKey, Terrace::Event<>>(); }
  // The shooter has started and the first turn is due: the game prepares it (its own
  // per-shot reset), then the shooter puts the camera rig and the keeper at their start.
  static Terrace::Event<>& EventFirstTurnDue() { return Terrace::PlayerLocal<struct EventFirstTurnDueKey, Terrace::Event<>>(); }
  // A finger went down on the screen while the turn is live and touch is on: the start of
  // a swipe (the game hides its tutorial hint).
  static Terrace::Event<>& EventSwipeBegin() { return Terrace::PlayerLocal<struct EventSwipeBeginKey, Terrace::Event<>>(); }

  float _ballControlLimit = 0;  // steering while the ball's z < -this, m
  Terrace::Weak<Terrace::GameObject> _goalKeeper, _ballTarget;
  Terrace::Weak<Terrace::GameObject> StadiumCrowd;  // hidden in the tutorial
  Terrace::Vector2 beginPos{0, 0};  // pixels
  bool _isShoot = false;            // struck this turn
  float minDistance = 100;          // pixels, recomputed for the screen
  Terrace::Weak<Terrace::Rigidbody> _ball;
  float factorUp = 0.012f, factorDown = 0.003f, factorLeftRight = 0.025f, factorLeftRightMultiply = 0.8f;
  float _zVelocity = 24;  // m/s
  Terrace::Weak<Terrace::Camera> _mainCam;
  // Per full screen height (up, down) or width (left-right), m/s.
  float factorUpConstant = 16.32f, factorDownConstant = 5.76f, factorLeftRightConstant = 15.04f;
  Terrace::Weak<Terrace::GameObject> _ballShadow;
  float _speedMin = 18, _speedMax = 30;             // m/s at the nearest and farthest spot
  float _distanceMinZ = 16.5f, _distanceMaxZ = 35;  // m
  float _distanceMinX = -25, _distanceMaxX = 25;    // m
  bool _isShooting = true;       // the turn is live
  bool _canControlBall = false;  // steering in flight now
  bool _enableTouch = false;
  float screenWidth = 0, screenHeight = 0;  // pixels, when the factors were computed
  Terrace::Vector2 _prePos{0, 0}, _curPos{0, 0};
  float angle = 0;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  Terrace::Weak<Terrace::GameObject> _ballParent;
  std::optional<Terrace::RaycastHit> _hit;
  bool _isInTutorial = false;
  // Steering in flight allowed at all (off in the tutorial, whose shots fly straight).
  bool _ballControlAllowed = true;
  Terrace::Vector3 ballVelocity{0, 0, 0};           // m/s, each physics step
  float _ballPostitionZ = -22, _ballPostitionX = 0;  // this turn's spot, m
  Terrace::Weak<Terrace::TrailRenderer> _effect;
  // The shooter is the kit's bottom: it includes none of the kit's other parts. Its main
  // camera (`_mainCam`, the rig's, handed over by the builder) aims the swipe; the rig and
  // the keeper put themselves at their start on EventFirstTurnDue, the rig again when the
  // screen changes; the goal judge hands it the verdict (goalEvent) before raising it.

  float BallPositionX() const { return _ballPostitionX; }
  float BallPositionZ() const { return _ballPostitionZ; }

  // The game's state as the shooter needs it: the tutorial runs; steering in flight allowed.
  bool IsInTutorial() const { return _isInTutorial; }
  void SetInTutorial(bool value) { _isInTutorial = value; }
  void SetBallControlAllowed(bool value) { _ballControlAllowed = value; }

  // A new turn on the spot (x, z): the ball there at rest, speed and steering limit for it.
  virtual void reset(float x, float z);
  // A random spot with x in [minX, maxX] and z in [minZ, maxZ], placed at (-x, -z).
  virtual void reset(float minX, float maxX, float minZ, float maxZ);
  virtual void reset() { reset(_distanceMinX, _distanceMaxX, _distanceMinZ, _distanceMaxZ); }

  void enableTouch() { _enableTouch = true; }
  // Takes effect at the end of the frame, so this frame's release still counts.
  void disableTouch();
  void enableCrowd() { SetCrowd(true); }
  void disableCrowd() { SetCrowd(false); }
  void enableEffect();  // trail 0.2 s

  // The swipe's steps, in screen pixels (y up).
  void mouseBegin(Terrace::Vector2 pos);
  void mouseMove(Terrace::Vector2 pos);
  void mouseEnd();

  // The verdict ends the turn for input.
  virtual void goalEvent(bool isGoal, Area area);

  // Swipe factors for the current screen size.
  void calculateFactors();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Terrace::Collision& collision) override;

 private:
  void SetCrowd(bool active) {
    if (auto* crowd = StadiumCrowd.Get()) crowd->SetActive(active);
  }
  Terrace::Transform* BallParent() const;
  void KeepForwardSpeed();
  // Velocity of the ball in the ball parent's frame and back.
  Terrace::Vector3 LocalVelocity() const;
  void SetLocalVelocity(const Terrace::Vector3& local);
  // Seeded, so a headless run places the same spots every time.
  std::mt19937 random_{20240801u};
};

class ShootAI : public Shoot {
 public:
  bool _isShootByAI = false;  // the keeper's practice shots
  void reset(float x, float z) override {
    _isShootByAI = false;
    Shoot::reset(x, z);
  }
  void reset(float minX, float maxX, float minZ, float maxZ) override {
    _isShootByAI = false;
    Shoot::reset(minX, maxX, minZ, maxZ);
  }
  void reset() override {
    _isShootByAI = false;
    Shoot::reset();
  }
};
