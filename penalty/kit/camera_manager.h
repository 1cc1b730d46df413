// The penalty game's camera rig: before every shot the main camera stands 5 m behind the
// ball on the line from the ball to the goal's centre, 1.7 m high and pitched down 6°;
// on the strike it rises to 5 m and closes in by a fifth over 3 s while its SmoothLookAt
// keeps the ball in view. The field of view follows the screen's shape. One per scene
// (`share`); the cameras are objects of the scene that it moves but does not own.
#pragma once

#include <functional>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/single_instance.h"

namespace Terrace {
class Camera;
class Collider;
}  // namespace Terrace

class CameraManager : public Terrace::Component, public Terrace::SingleInstance<CameraManager> {
 public:
  static CameraManager* share() { return Instance(); }
  static Terrace::Event<>& EventReset() { return Terrace::PlayerLocal<struct EventResetKey, Terrace::Event<>>(); }
  static Terrace::Event<>& EventBeginIntroMovement() { return Terrace::PlayerLocal<struct EventBeginIntroMovementKey, Terrace::Event<>>(); }
  static Terrace::Event<>& EventEndIntroMovement() { return Terrace::PlayerLocal<struct EventEndIntroMovementKey, Terrace::Event<>>(); }

  Terrace::Weak<Terrace::GameObject> _cameraMain;  // carries a SmoothLookAt
  Terrace::Weak<Terrace::GameObject> _cameraBack;  // behind the goal, looking at the ball
  std::vector<Terrace::Weak<Terrace::Camera>> _camerasMain;  // their field of view follows the screen
  int _FOVportrait = 43;   // degrees
  int _FOVlandscape = 30;  // degrees
  bool isPortrait = true;
  Terrace::Weak<Terrace::Camera> _cameraMainComponent;
  Terrace::Weak<Terrace::Collider> _colliderFullScreen;
  float yBackCamera = 1;                 // m
  float cameraMainDistanceToBall = -5;   // m along the ball-to-goal line (behind the ball)
  float cameraMainY = 1.7f;              // m
  bool _isCameraMoving = false;
  Terrace::Tween _tweenCamera;
  float testXZ = 0.8f;  // the strike move ends at this share of the ball's x and z
  float testY = 5;      // m, the strike move's end height
  float _currentFOV = 43;
  // The ball the rig follows (the shooter's object).
  Terrace::Weak<Terrace::GameObject> _ball;

  Terrace::Camera* MainCamera() const { return _cameraMainComponent.Get(); }

  virtual void reset();
  void eventShoot();
  // The shot is decided (the ball met the keeper, a post, the net or a defender, crossed
  // the goal line or got its verdict): the camera stops chasing the ball and holds its
  // gaze on where that happened (its strike move goes on). Once a shot; reset lets go.
  void HoldOnOutcome();
  bool IsHolding() const { return holding_; }
  void MoveCameraWhenShoot();
  void updateCameraFOV();
  void resetPosition();
  void turnOn();
  void turnOff();
  // Not used by the game: a move of the main camera to `target` over 2 s, then `callback`.
  void introMovement(std::function<void()> callback, Terrace::Vector3 target);

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  Terrace::Vector3 BallPosition() const;
  Terrace::Subscription shoot_, contact_, verdict_, firstTurn_;
  int screenHeight_ = 0;  // the screen's height at the last look, pixels
  Terrace::Weak<Terrace::GameObject> hold_;  // the point the camera holds its gaze on
  bool holding_ = false;
};
