/*
 * Every fixed step shifts the velocity readings along by one, so a collision still finds the
 * ball's speed from before the contact changed it. The collision handler mirrors that velocity
 * about the averaged contact normal, scales it and writes it to the body.
 */
#include "penalty/props/bounce_control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"

namespace {
Terrace::Rigidbody* BodyOf(const Terrace::Weak<Terrace::GameObject>& ball) {
  auto* o = ball.Get();
  return o ? o->GetComponent<Terrace::Rigidbody>() : nullptr;
}
}  // namespace

void BounceControl::Start() {
  // NaN is replaced first because clamp would let it through.
  bounciness = std::isnan(bounciness) ? 0.0f : std::clamp(bounciness, 0.0f, 1.0f);
  if (auto* body = BodyOf(Ball)) afterPreviousStep_ = body->Velocity();
}

void BounceControl::FixedUpdate() {
  auto* body = BodyOf(Ball);
  if (!body) return;
  lastVelocity = afterPreviousStep_;
  afterPreviousStep_ = body->Velocity();
}

void BounceControl::OnCollisionEnter(const Terrace::Collision& collision) {
  auto* body = BodyOf(Ball);
  if (!body) return;
  Terrace::Vector3 sum{0, 0, 0};
  for (const auto& contact : collision.contacts) sum += contact.normal;
  const float length = glm::length(sum);
  // Written as a negated test so that a NaN length also returns.
  if (!(length > 1e-6f)) return;  // no contacts, or normals that cancel: no direction to mirror in
  const Terrace::Vector3 n = sum / length;
  const Terrace::Vector3 v = lastVelocity;
  // With v (3, -4, 0), n (0, 1, 0) and bounciness 0.5, the dot product is -4, the mirror image (3,
  // 4, 0) and the result (1.5, 2, 0).
  const Terrace::Vector3 bounced = bounciness * (v - 2 * glm::dot(v, n) * n);
  body->SetVelocity(bounced);
  // The next fixed step passes this on as lastVelocity, in place of the reading taken before the
  // bounce.
  afterPreviousStep_ = bounced;
}
