#include "penalty/kit/ball_target.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/shoot.h"

using Terrace::Vector3;

void BallTarget::Start() {
  if (!_ballTarget.Get()) _ballTarget = &gameObject();
  if (!_ballRigidBody.Get())
    if (auto* ball = _ball.Get())
      if (auto* body = ball->GetComponent<Terrace::Rigidbody>()) _ballRigidBody = body;
  shoot_ = Shoot::EventShoot.Subscribe([this] { event_shoot(); });
  finish_ = GoalDetermine::EventFinishShoot.Subscribe([this](bool, Area) { shootFinish(); });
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
    const Vector3 dir = glm::normalize(v);
    const Terrace::GameObject* end = _endPoint.Get();
    const Vector3 e = end ? end->transform().Position() : Vector3{0, 0, -0.5f};
    const Vector3 n = end ? end->transform().Up() : Vector3{0, 0, 1};
    const float facing = glm::dot(n, dir);
    if (std::abs(facing) > 1e-6f) {
      const float s = glm::dot(n, e - p) / facing;
      Vector3 hit = p + dir * s;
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
