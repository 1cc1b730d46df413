#include "penalty/kit/ball_target.h"

#include <algorithm>
#include <cmath>

#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/shoot.h"

using Terrace::Vector3;

namespace {

// How far a body goes in `t` seconds from velocity `u`, under a steady acceleration `a`
// and the linear drag `k` (1/s) the physics applies, and its velocity then.
Vector3 Travel(Vector3 u, Vector3 a, float k, float t) {
  if (k < 1e-4f) return u * t + 0.5f * a * t * t;
  const float decay = (1 - std::exp(-k * t)) / k;
  return a * (t / k) + (u - a / k) * decay;
}
Vector3 SpeedAfter(Vector3 u, Vector3 a, float k, float t) {
  if (k < 1e-4f) return u + a * t;
  return a / k + (u - a / k) * std::exp(-k * t);
}

}  // namespace

void BallTarget::Start() {
  if (!_ballTarget.Get()) _ballTarget = &gameObject();
  if (!_ballRigidBody.Get())
    if (auto* ball = _ball.Get())
      if (auto* body = ball->GetComponent<Terrace::Rigidbody>()) _ballRigidBody = body;
  shoot_ = Shoot::EventShoot().Subscribe([this] { event_shoot(); });
  finish_ = GoalDetermine::EventFinishShoot().Subscribe([this](bool, Area) { shootFinish(); });
}

void BallTarget::OnDestroy() {
  shoot_.Cancel();
  finish_.Cancel();
}

void BallTarget::Predict() {
  Terrace::GameObject* ball = _ball.Get();
  Terrace::GameObject* marker = _ballTarget.Get();
  if (!ball || !marker) return;
  const Vector3 p = ball->transform().Position();
  const Vector3 v = _ballRigidBody.Get() ? _ballRigidBody.Get()->Velocity() : Vector3{0, 0, 0};
  if (glm::dot(v, v) <= 0.001f) {
    marker->transform().SetPosition({0, 0, 0});
  } else {
    const Terrace::GameObject* end = _endPoint.Get();
    const Vector3 e = end ? end->transform().Position() : Vector3{0, 0, -0.5f};
    const Vector3 n = end ? end->transform().Up() : Vector3{0, 0, 1};
    const float closing = glm::dot(n, v);  // m/s towards the keeper's plane
    if (std::abs(closing) > 1e-6f * glm::length(v)) {
      float t = glm::dot(n, e - p) / closing;
      Vector3 hit = p + v * t;  // a ball moving away: where its line of flight came from
      if (t > 0) {
        // On the way in the shooter holds the ball's speed along its forward axis (that of
        // the ball's parent) while gravity and drag bend the rest of its flight: the
        // crossing is where that curve meets the plane, which a straight line misses by
        // up to metres. A few Newton steps find the moment from the straight line's.
        const Terrace::Rigidbody* body = _ballRigidBody.Get();
        const auto* world = player().services().Find<Terrace::PhysicsWorld>();
        const Vector3 g = body && body->useGravity && world ? world->Gravity() : Vector3{0, 0, 0};
        const float k = body ? body->drag : 0;
        const Terrace::Transform* frame = ball->transform().Parent();
        const Vector3 f = frame ? frame->Forward() : n;
        const float held = glm::dot(f, v);
        const Vector3 across = v - f * held, pull = g - f * glm::dot(f, g);
        auto at = [&](float s) { return p + f * (held * s) + Travel(across, pull, k, s); };
        for (int i = 0; i < 4; ++i) {
          const float speed = glm::dot(n, f * held + SpeedAfter(across, pull, k, t));
          if (std::abs(speed) < 1e-4f) break;
          t = std::max(0.0f, t - glm::dot(n, at(t) - e) / speed);
        }
        hit = at(t);
      }
      hit.x = std::clamp(hit.x, -5.0f, 5.0f);
      hit.y = std::clamp(hit.y, 0.0f, 3.0f);
      marker->transform().SetPosition(hit);
    } else {
      marker->transform().SetPosition({p.x, p.y, e.z});  // flying along the plane
    }
  }
  _previousPos = p;
  if (auto* previous = _ballTargetPrevious.Get()) previous->transform().SetPosition(p);
}
