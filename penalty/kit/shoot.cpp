/*
 * Turns a finger swipe into the flight of the ball. Each turn begins with reset, which places the
 * ball, turns its parent to face the goal and sets the forward speed; Update then passes the
 * finger to mouseBegin, mouseMove and mouseEnd. A long enough upward swipe launches the ball, and
 * further moves bend it. _isShooting lets input and the constant forward speed work until a tagged
 * contact or the verdict, while _isShoot tells a struck ball from a waiting one.
 */
#include "penalty/kit/shoot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/player.h"
#include "engine/core/task.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/trail_renderer.h"

using Terrace::Vector2;
using Terrace::Vector3;
using Terrace::Math::Deg2Rad;
using Terrace::Math::Lerp;
using Terrace::Math::Rad2Deg;

namespace {
constexpr float kBallRestHeight = 0.16f;   // m, the ball's centre on the spot
constexpr float kShadowHeight = 0.015f;    // m above the grass
constexpr float kAimRayLength = 100;       // m
constexpr float kTrailTime = 0.2f;         // s
constexpr float kReferenceHeight = 960;    // pixels: the minimum swipe is 100 of them
}  // namespace

void Shoot::Awake() {
  _isShooting = true;
  if (!_ball.Get())
    if (auto* body = GetComponent<Terrace::Rigidbody>()) _ball = body;
  if (!_ballParent.Get())
    if (auto* parent = transform().Parent()) _ballParent = &parent->gameObject();
  if (!_effect.Get())
    if (auto* trail = GetComponent<Terrace::TrailRenderer>()) _effect = trail;
  // These replace the header's defaults, so the reset without arguments draws x from -15 to 15 and
  // z from 16.5 to 30; the 30 also ends the speed ramp.
  _distanceMaxX = 15;
  _distanceMaxZ = 30;
  _distanceMinX = -15;
}

void Shoot::Start() {
  if (!_mainCam.Get())
    if (auto* main = Terrace::Camera::Main(player())) _mainCam = main;
  player().time().maximumDeltaTime = 0.2f;
  player().time().fixedDeltaTime = 0.008f;  // 125 physics steps a second
  calculateFactors();
  EventChangeBallLimit().Raise(_ballControlLimit);
  EventFirstTurnDue().Raise();
}

void Shoot::calculateFactors() {
  const auto& screen = player().screen();
  screenWidth = static_cast<float>(screen.width);
  screenHeight = static_cast<float>(screen.height);
  orientation = screen.height >= screen.width ? ScreenOrientation::Portrait : ScreenOrientation::Landscape;
  if (screenHeight <= 0 || screenWidth <= 0) return;
  // A swipe counts by its share of the screen: half the height gives 8.16 m/s upwards, whether as
  // 480 pixels times 0.017 or 960 times 0.0085.
  factorUp = factorUpConstant / screenHeight;
  factorDown = factorDownConstant / screenHeight;
  minDistance = screenHeight * 100 / kReferenceHeight;
  factorLeftRight = factorLeftRightConstant / screenWidth;
}

Terrace::Transform* Shoot::BallParent() const {
  auto* parent = _ballParent.Get();
  return parent ? &parent->transform() : nullptr;
}

Vector3 Shoot::LocalVelocity() const {
  auto* body = _ball.Get();
  if (!body) return {0, 0, 0};
  const Vector3 world = body->Velocity();
  auto* parent = BallParent();
  return parent ? parent->InverseTransformDirection(world) : world;
}

void Shoot::SetLocalVelocity(const Vector3& local) {
  auto* body = _ball.Get();
  if (!body) return;
  auto* parent = BallParent();
  body->SetVelocity(parent ? parent->TransformDirection(local) : local);
}

void Shoot::Update() {
  if (!_isShooting) return;
  auto& input = player().input();
  if (_enableTouch) {
    if (input.GetMouseButtonDown(0)) {
      EventSwipeBegin().Raise();
      mouseBegin(input.MousePosition());
    } else if (input.GetMouseButton(0)) {
      mouseMove(input.MousePosition());
    }
    if (input.GetMouseButtonUp(0)) mouseEnd();
  }
  if (_isShoot) KeepForwardSpeed();
}

void Shoot::KeepForwardSpeed() {
  // The forward speed stays that of the turn; sideways and up follow physics.
  Vector3 v = LocalVelocity();
  v.z = _zVelocity;
  SetLocalVelocity(v);
}

void Shoot::LateUpdate() {
  if (static_cast<float>(player().screen().height) != screenHeight) calculateFactors();
}

void Shoot::FixedUpdate() {
  // Also after every physics step, so that the drag of a step never carries over into the
  // next: the flight is then the same at any frame rate.
  if (_isShooting && _isShoot) KeepForwardSpeed();
  if (auto* body = _ball.Get()) ballVelocity = body->Velocity();
  if (auto* shadow = _ballShadow.Get()) {
    const Vector3 p = transform().Position();
    shadow->transform().SetPosition({p.x, kShadowHeight, p.z});
  }
}

void Shoot::mouseBegin(Vector2 pos) {
  beginPos = pos;
  _prePos = pos;
  _curPos = pos;
}

void Shoot::mouseEnd() {
  // Lifting the finger after the strike ends steering until the next reset; before it nothing
  // changes, so a short swipe can be tried again.
  if (_isShoot) _canControlBall = false;
}

void Shoot::mouseMove(Vector2 pos) {
  if (pos == _curPos) return;
  _prePos = _curPos;
  _curPos = pos;
  const Vector2 swipe = _curPos - beginPos;

  if (!_isShoot) {
    if (swipe.y <= 0 || glm::length(swipe) < minDistance) return;
    auto* physics = player().services().Find<Terrace::PhysicsWorld>();
    auto* camera = _mainCam.Get();
    if (!physics || !camera) return;
    _hit = physics->RaycastFromScreen(*camera, _curPos, kAimRayLength);
    // A ray that meets nothing, or the ball itself, leaves _isShoot false, so the next move of the
    // finger tries again.
    if (!_hit || _hit->gameObject() == &gameObject()) return;

    _isShoot = true;
    // The ball heads for the touched point on the ground: x/z of the launch = x/z of it.
    const Vector3 ground{_hit->point.x, 0, _hit->point.z};
    const Vector3 local = transform().InverseTransformPoint(ground);
    const float length = glm::length(local);
    const Vector3 d = length > 0 ? local / length : Vector3{0, 0, 1};
    const float theta = std::atan2(d.z, d.x) * Rad2Deg;
    // Equals _zVelocity * d.x / d.z: a point 3 m aside and 24 m ahead, at 24 m/s, gives 3 m/s
    // sideways.
    float x = _zVelocity * std::tan((90 - theta) * Deg2Rad);
    if (!std::isfinite(x)) x = 0;
    const Vector3 launch{x, swipe.y * factorUp, _zVelocity};
    SetLocalVelocity(launch);
    if (auto* body = _ball.Get()) body->SetAngularVelocity({0, x, 0});
    EventShoot().Raise();
    return;
  }

  if (!_canControlBall || !_ballControlAllowed) return;
  // From a spot at z = -22 the limit is 5.5, so steering ends at z = -5.5, after 16.5 of the 22 m.
  if (transform().Position().z < -_ballControlLimit) {
    // Only this move bends the ball: sideways, and up or down.
    const Vector2 m = _curPos - _prePos;
    Vector3 v = LocalVelocity();
    // With the default constants a drag across the full width adds about 12 m/s sideways (15.04 *
    // 0.8); one over the full height adds 16.32 m/s up but takes only 5.76 down.
    v.x += factorLeftRight * m.x * factorLeftRightMultiply;
    v.y += (m.y > 0 ? factorUp : factorDown) * m.y;
    SetLocalVelocity(v);
    if (auto* body = _ball.Get()) {
      Vector3 spin = body->AngularVelocity();
      spin.y += m.x * factorLeftRight;
      body->SetAngularVelocity(spin);
    }
  } else {
    _canControlBall = false;  // three quarters of the way are behind it
  }
}

void Shoot::OnCollisionEnter(const Terrace::Collision& collision) {
  if (Terrace::GameObject* other = collision.gameObject) {
    if (other->CompareTag("Player") || other->CompareTag("Obstacle") || other->CompareTag("Net") ||
        other->CompareTag("Wall")) {
      // Ending the turn also stops KeepForwardSpeed, which would otherwise restore the full
      // forward speed at the next step and undo the rebound or the net's slowing.
      _isShooting = false;
    }
    if (other->CompareTag("Net"))
      if (auto* body = _ball.Get()) body->SetVelocity(body->Velocity() / 3.0f);
  }
  EventOnCollisionEnter().Raise(collision);
}

void Shoot::goalEvent(bool, Area) {
  _isShooting = false;
  _canControlBall = false;
}

void Shoot::enableEffect() {
  if (auto* trail = _effect.Get()) trail->time = kTrailTime;
}

void Shoot::reset(float x, float z) {
  // No streak across the jump to the new spot.
  if (auto* trail = _effect.Get()) {
    trail->time = 0;
    trail->Clear();
  }
  // A call still pending from a reset less than 0.1 s ago would bring the trail back too early.
  CancelInvoke(&Shoot::enableEffect);
  Invoke(&Shoot::enableEffect, 0.1f);

  _ballPostitionX = x;
  // Listeners run here while the ball still lies at its old place and _ballPostitionZ is the last
  // turn's; EventDidPrepareNewTurn comes once all is set.
  EventChangeBallX().Raise(x);
  _ballPostitionZ = z;
  EventChangeBallZ().Raise(z);
  _isShoot = false;
  _isShooting = true;
  _canControlBall = true;

  if (auto* body = _ball.Get()) {
    body->SetVelocity({0, 0, 0});
    body->SetAngularVelocity({0, 0, 0});
  }
  // mouseMove aims in the ball's own frame but launches in the parent's; clearing the last
  // flight's roll makes the two agree.
  transform().SetLocalRotation(Terrace::Quaternion{1, 0, 0, 0});

  // The ball's frame faces the goal's centre from the spot.
  if (auto* parent = BallParent()) {
    const Vector3 towards{-x, 0, -z};
    float yaw = 0;
    if (glm::length(towards) > 1e-6f) {
      const Vector3 u = glm::normalize(towards);
      // The spot (22, -22) gives an angle of 135 degrees and so a yaw of -45; straight in front,
      // at (0, -22), the yaw is 0.
      yaw = 90 - std::atan2(u.z, u.x) * Rad2Deg;
    }
    parent->SetEulerAngles({0, yaw, 0});
  }
  // Placed after the parent has turned, since that turn can swing its child, the ball, off the
  // spot.
  transform().SetPosition({x, kBallRestHeight, z});
  if (auto* target = _ballTarget.Get()) {
    Vector3 p = target->transform().Position();
    p.x = 0;
    target->transform().SetPosition(p);
  }

  // Nearer spots are taken softer: 18 m/s at 16.5 m up to 30 m/s at 30 m and beyond.
  const float t = std::clamp((std::abs(transform().LocalPosition().z) - _distanceMinZ) / (_distanceMaxZ - _distanceMinZ),
                             0.0f, 1.0f);
  _zVelocity = Lerp(_speedMin, _speedMax, t);
  EventChangeSpeedZ().Raise(_zVelocity);
  // Steering ends once the ball has covered three quarters of the way to the goal line.
  _ballControlLimit = transform().Position().z * -0.25f;
  EventDidPrepareNewTurn().Raise();
}

void Shoot::reset(float minX, float maxX, float minZ, float maxZ) {
  std::uniform_real_distribution<float> xs(std::min(minX, maxX), std::max(minX, maxX));
  std::uniform_real_distribution<float> zs(std::min(minZ, maxZ), std::max(minZ, maxZ));
  const float x = minX == maxX ? minX : xs(random_);
  const float z = minZ == maxZ ? minZ : zs(random_);
  // The limits are distances in front of the goal, which looks down negative z, so a drawn 20
  // becomes z = -20. The call is virtual and reaches ShootAI's override.
  reset(-x, -z);
}

void Shoot::disableTouch() {
  // self is a parameter because the coroutine keeps its own copy of it, whereas a capture would
  // die with the temporary lambda.
  StartCoroutine([](Shoot* self) -> Terrace::Task {
    co_await Terrace::EndOfFrame{};
    self->_enableTouch = false;
  }(this));
}
