/*
 * Takes the main camera through a shot: behind the ball beforehand, gliding and watching the ball
 * once it is struck, then looking at a fixed point when the outcome shows. _isCameraMoving is set
 * by the strike and holding_ by the first sign of an outcome. Only reset() clears them, so it has
 * to run between shots or the next strike will not move the camera.
 */
#include "penalty/kit/camera_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/tweens.h"
#include "engine/anim/transform_tweens.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/shoot.h"
#include "penalty/kit/smooth_look_at.h"

using Terrace::Vector3;

void CameraManager::Awake() {
  if (auto* main = _cameraMain.Get())
    if (auto* camera = main->GetComponent<Terrace::Camera>()) _cameraMainComponent = camera;
  // At the start with the shooter's first turn (raised from its Start, perhaps before ours).
  firstTurn_ = Shoot::EventFirstTurnDue().Subscribe([this] { reset(); });
}

void CameraManager::Start() {
  if (!_cameraMainComponent.Get()) Awake();
  updateCameraFOV();
  screenHeight_ = player().screen().height;
  shoot_ = Shoot::EventShoot().Subscribe([this] { eventShoot(); });
  contact_ = Shoot::EventOnCollisionEnter().Subscribe([this](const Terrace::Collision& c) {
    const Terrace::GameObject* other = c.gameObject;
    // Contacts before the strike, or with objects under other tags, leave the view as it is.
    if (_isCameraMoving && other &&
        (other->CompareTag("Player") || other->CompareTag("Obstacle") || other->CompareTag("Net") ||
         other->CompareTag("Wall")))
      HoldOnOutcome();
  });
  verdict_ = GoalDetermine::EventFinishShoot().Subscribe([this](bool, Area) {
    if (_isCameraMoving) HoldOnOutcome();
  });
}

void CameraManager::LateUpdate() {
  // This can happen in mid-flight; the reset then ends the follow and places the camera by the
  // ball's position at that moment.
  if (player().screen().height != screenHeight_) {  // turned or resized: back to the start
    screenHeight_ = player().screen().height;
    reset();
  }
  if (_isCameraMoving && !holding_ && BallPosition().z >= 0) HoldOnOutcome();  // over the goal line
}

// A contact, the verdict and the goal line can all report the same shot. The first call fixes the
// point and later ones return, so the view does not jump.
void CameraManager::HoldOnOutcome() {
  if (holding_) return;
  holding_ = true;
  Terrace::GameObject* main = _cameraMain.Get();
  if (!main) return;
  // The look-at component follows an object, not a position, so a child object stands at the
  // point; it is made once and reused for later shots.
  if (!hold_.Get()) hold_ = &gameObject().CreateChild("CameraHold");
  // Where it happened, kept low enough and near enough that a ball flying on into the
  // roof or bouncing away over the grass does not drag the picture after it.
  Vector3 at = BallPosition();
  // For example, a ball at (9, 4, 3) is held at (8, 2.6, 1).
  at.x = std::clamp(at.x, -8.0f, 8.0f);
  at.y = std::clamp(at.y, 0.4f, 2.6f);
  at.z = std::min(at.z, 1.0f);
  hold_.Get()->transform().SetPosition(at);
  if (auto* look = main->GetComponent<SmoothLookAt>()) look->target = hold_.Get();
}

void CameraManager::OnDestroy() {
  contact_.Cancel();
  verdict_.Cancel();
  shoot_.Cancel();
  _tweenCamera.Kill();
}

Vector3 CameraManager::BallPosition() const {
  if (auto* ball = _ball.Get()) return ball->transform().Position();
  return {0, 0, 0};
}

void CameraManager::updateCameraFOV() {
  const auto& screen = player().screen();
  // A square screen counts as landscape.
  isPortrait = screen.height > screen.width;
  const int fov = isPortrait ? _FOVportrait : _FOVlandscape;
  for (auto& weak : _camerasMain)
    if (auto* camera = weak.Get(); camera && !camera->Orthographic()) camera->fieldOfView = static_cast<float>(fov);
  _currentFOV = static_cast<float>(fov);
}

void CameraManager::reset() {
  // The tween has to stop first, or it would go on pulling the camera away from the position set
  // below.
  _tweenCamera.Kill();
  if (auto* main = _cameraMain.Get())
    if (auto* look = main->GetComponent<SmoothLookAt>()) look->target = {};
  _isCameraMoving = false;
  holding_ = false;
  updateCameraFOV();
  resetPosition();
  // Raised last, so subscribers find the cameras already in place.
  EventReset().Raise();
}

// Both cameras are placed on the line through the ball and the goal's centre at the origin. A ball
// at (10, 0, -10) gives a = -45 degrees, which puts the back camera at about (-7.07, yBackCamera,
// 7.07), beyond the goal and looking at the ball.
void CameraManager::resetPosition() {
  const Vector3 b = BallPosition();
  const Vector3 towards{-b.x, 0, -b.z};
  // A ball on the origin has no direction to normalize, so straight ahead is used.
  const Vector3 d = glm::length(towards) > 1e-6f ? glm::normalize(towards) : Vector3{0, 0, 1};
  const float a = std::atan2(d.x, d.z);  // 0 straight in front of the goal
  if (auto* main = _cameraMain.Get()) {
    // The distance counts from the ball towards the goal, so a negative value stands the camera
    // behind the ball.
    main->transform().SetPosition({b.x + cameraMainDistanceToBall * std::sin(a), cameraMainY,
                                   b.z + cameraMainDistanceToBall * std::cos(a)});
    main->transform().SetEulerAngles({6, a * Terrace::Math::Rad2Deg, 0});
  }
  if (auto* back = _cameraBack.Get()) {
    back->transform().SetPosition({10 * std::sin(a), yBackCamera, 10 * std::cos(a)});
    back->transform().LookAt(b);
  }
}

void CameraManager::eventShoot() { MoveCameraWhenShoot(); }

void CameraManager::MoveCameraWhenShoot() {
  // A second strike before the next reset must not start another tween.
  if (_isCameraMoving) return;
  _isCameraMoving = true;
  Terrace::GameObject* main = _cameraMain.Get();
  if (main) {
    if (auto* look = main->GetComponent<SmoothLookAt>()) {
      if (auto* ball = _ball.Get()) look->target = ball;
    }
  }
  const Vector3 b = BallPosition();
  if (main && player().services().Find<Terrace::Tweens>()) {
    // The end point is the ball's ground position scaled by testXZ: 0.5 would end halfway between
    // ball and goal centre. Without the tween service the camera stays put and only turns.
    _tweenCamera = Terrace::MoveTo(main->transform(), {testXZ * b.x, testY, testXZ * b.z}, 3)
                       .SetEase(Terrace::Ease::Linear)
                       .SetLoops(1)
                       .AddOwner(*this);
  }
  _currentFOV = static_cast<float>(_FOVportrait);
}

void CameraManager::turnOn() {
  if (auto* main = _cameraMain.Get()) main->SetActive(true);
  if (auto* back = _cameraBack.Get()) back->SetActive(false);
}

void CameraManager::turnOff() {
  if (auto* main = _cameraMain.Get()) main->SetActive(false);
  if (auto* back = _cameraBack.Get()) back->SetActive(false);
}

void CameraManager::introMovement(std::function<void()> callback, Vector3 target) {
  EventBeginIntroMovement().Raise();
  Terrace::GameObject* main = _cameraMain.Get();
  // With nothing to move, the callback and the end event still come, in the same order as after a
  // real move, so a caller waiting for them is not stuck.
  if (!main || !player().services().Find<Terrace::Tweens>()) {
    if (callback) callback();
    EventEndIntroMovement().Raise();
    return;
  }
  // The callback is captured by value because the move ends two seconds after this function has
  // returned.
  _tweenCamera = Terrace::MoveTo(main->transform(), target, 2).AddOwner(*this).OnComplete([callback] {
    if (callback) callback();
    EventEndIntroMovement().Raise();
  });
}
