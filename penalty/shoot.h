// The shooter's side that the game flow drives: `Shoot` places the ball on its spot for
// each turn (reset), switches touch input and the crowd, carries the tutorial flag, and
// raises the shot's events. It lives on the ball's object. The swipe, the launch and the
// steering in flight are added behind these operations; the game scene's shooter is a
// `ShootAI`, which also clears its own-shot flag on every reset.
#pragma once

#include <random>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"

enum class Area;

class Shoot : public Terrace::Component, public Terrace::SingleInstance<Shoot> {
 public:
  static Shoot* share() { return Instance(); }

  // Class-wide events; raising one without subscribers does nothing.
  static inline Terrace::Event<> EventShoot;                 // the ball has been struck
  static inline Terrace::Event<float> EventChangeSpeedZ;     // forward speed, m/s
  static inline Terrace::Event<float> EventChangeBallZ;      // spot z, m
  static inline Terrace::Event<float> EventChangeBallX;      // spot x, m
  static inline Terrace::Event<float> EventChangeBallLimit;  // steering limit, m
  static inline Terrace::Event<> EventDidPrepareNewTurn;

  float _ballControlLimit = 0;
  Terrace::Weak<Terrace::GameObject> StadiumCrowd;  // hidden in the tutorial
  bool _isShoot = false;        // struck this turn
  float _zVelocity = 24;        // m/s
  float _speedMin = 18, _speedMax = 30;         // m/s at the nearest and farthest spot
  float _distanceMinZ = 16.5f, _distanceMaxZ = 35;  // m
  float _distanceMinX = -25, _distanceMaxX = 25;    // m
  bool _isShooting = true;      // the turn is live
  bool _canControlBall = false; // steering in flight now
  bool _enableTouch = false;
  bool _isInTutorial = false;
  // Steering in flight allowed at all (off in the tutorial, whose shots fly straight).
  bool _ballControlAllowed = true;
  float _ballPostitionZ = -22, _ballPostitionX = 0;  // this turn's spot, m

  float BallPositionX() const { return _ballPostitionX; }
  float BallPositionZ() const { return _ballPostitionZ; }

  // A new turn on the spot (x, z): the ball there at rest, speed and steering limit for it.
  virtual void reset(float x, float z);
  // A random spot with x in [minX, maxX] and z in [minZ, maxZ], placed at (-x, -z).
  void reset(float minX, float maxX, float minZ, float maxZ);
  void reset() { reset(_distanceMinX, _distanceMaxX, _distanceMinZ, _distanceMaxZ); }

  void enableTouch() { _enableTouch = true; }
  // Takes effect at the end of the frame, so this frame's release still counts.
  void disableTouch();
  void enableCrowd() { SetCrowd(true); }
  void disableCrowd() { SetCrowd(false); }

  // The verdict ends the turn for input.
  virtual void goalEvent(bool isGoal, Area area);

 protected:
  void Awake() override;
  void Start() override;

 private:
  void SetCrowd(bool active) {
    if (auto* crowd = StadiumCrowd.Get()) crowd->SetActive(active);
  }
  // Seeded, so a headless run places the same spots every time.
  std::mt19937 random_{20240801u};
  Terrace::Subscription verdict_;
};

class ShootAI : public Shoot {
 public:
  bool _isShootByAI = false;  // the keeper's practice shots
  void reset(float x, float z) override {
    _isShootByAI = false;
    Shoot::reset(x, z);
  }
  using Shoot::reset;
};
