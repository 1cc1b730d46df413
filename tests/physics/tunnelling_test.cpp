// A 0.11 m ball at 30 m/s against thin things (posts, the crossbar, a glove, a thin board)
// with 8 ms steps: the ball moves 0.24 m per step, more than the post is thick. With
// continuous collision it never passes through; without it, it does.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/log.h"
#include "physics_fixture.h"

using namespace Terrace;
using namespace Terrace::Testing;

namespace {

constexpr float kBallRadius = 0.11f;
constexpr float kSpeed = 30;

float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t));
}

float BoxDistance(const Vector3& p, const Vector3& half) {
  const Vector3 q = glm::abs(p) - half;
  return glm::length(glm::max(q, Vector3(0))) + std::min(std::max({q.x, q.y, q.z}), 0.0f);
}

struct Obstacle {
  const char* name;
  std::function<void(GameObject&)> build;  // at the origin
  std::function<float(const Vector3&)> distance;  // signed distance to the surface
  Vector3 offsetAxis;                             // along which the ball's path is shifted
};

std::vector<Vector3> CylinderPoints(float radius, float height, int segments) {
  std::vector<Vector3> points;
  for (int i = 0; i < segments; ++i) {
    const float a = 2 * Math::Pi * static_cast<float>(i) / static_cast<float>(segments);
    for (float y : {-height / 2, height / 2}) points.push_back({radius * std::cos(a), y, radius * std::sin(a)});
  }
  return points;
}

const Obstacle kObstacles[] = {
    {"post (capsule, r 0.06)",
     [](GameObject& o) {
       auto& c = o.AddComponent<CapsuleCollider>();
       c.radius = 0.06f;
       c.height = 2.44f;
     },
     [](const Vector3& p) { return SegmentDistance(p, {0, -1.16f, 0}, {0, 1.16f, 0}) - 0.06f; },
     {1, 0, 0}},
    {"post (convex mesh hull of a cylinder, r 0.06)",
     [](GameObject& o) { o.AddComponent<MeshCollider>().SetPoints(CylinderPoints(0.06f, 2.44f, 16)); },
     [](const Vector3& p) {
       const float radial = glm::length(Vector2(p.x, p.z)) - 0.06f, axial = std::fabs(p.y) - 1.22f;
       return std::max(radial, axial);
     },
     {1, 0, 0}},
    {"crossbar (capsule along x, r 0.06)",
     [](GameObject& o) {
       auto& c = o.AddComponent<CapsuleCollider>();
       c.radius = 0.06f;
       c.height = 7.32f;
       c.direction = Axis::X;
     },
     [](const Vector3& p) { return SegmentDistance(p, {-3.6f, 0, 0}, {3.6f, 0, 0}) - 0.06f; },
     {0, 1, 0}},
    {"glove (box 0.1 x 0.2 x 0.04)",
     [](GameObject& o) { o.AddComponent<BoxCollider>().size = {0.1f, 0.2f, 0.04f}; },
     [](const Vector3& p) { return BoxDistance(p, {0.05f, 0.1f, 0.02f}); },
     {1, 0, 0}},
    {"keeper's gloves (two boxes on a kinematic body)",
     [](GameObject& o) {
       o.AddComponent<Rigidbody>().isKinematic = true;
       for (float x : {0.0f, 0.7f}) {
         GameObject& glove = o.CreateChild("glove");
         glove.transform().SetLocalPosition({x, 0, 0});
         glove.AddComponent<BoxCollider>().size = {0.1f, 0.2f, 0.04f};
       }
     },
     [](const Vector3& p) {
       return std::min(BoxDistance(p, {0.05f, 0.1f, 0.02f}), BoxDistance(p - Vector3{0.7f, 0, 0}, {0.05f, 0.1f, 0.02f}));
     },
     {1, 0, 0}},
    {"thin board (box 2 x 2 x 0.02)",
     [](GameObject& o) { o.AddComponent<BoxCollider>().size = {2, 2, 0.02f}; },
     [](const Vector3& p) { return BoxDistance(p, {1, 1, 0.01f}); },
     {1, 0, 0}},
};

struct Flight {
  bool tunnelled = false;       // the centre went through the obstacle between two steps
  float deepest = 0;            // worst penetration seen at a step, metres
  int enters = 0;               // collision enters on the ball
  Vector3 normalOnBall{0, 0, 0};
  Vector3 finalVelocity{0, 0, 0};
  Vector3 finalPosition{0, 0, 0};
};

// Fires the ball from 3 m away along `direction`, its path shifted by `offset`, and
// watches every step. `drive` re-imposes the launch velocity each step, as a shooter
// that keeps the forward speed constant does.
Flight Fire(const Obstacle& obstacle, const Vector3& start, const Vector3& velocity, CollisionDetectionMode mode,
            bool drive = false, int steps = 40) {
  PhysicsScene s;
  s.world.SetGravity({0, 0, 0});
  GameObject& target = s.player.CreateObject("obstacle");
  obstacle.build(target);
  GameObject& ball = s.Ball("ball", start, kBallRadius, velocity, mode);
  ball.GetComponent<SphereCollider>()->material.bounciness = 0.5f;
  auto& rb = *ball.GetComponent<Rigidbody>();
  auto& log = ball.AddComponent<MomentRecorder>();

  Flight f;
  Vector3 previous = start;
  for (int i = 0; i < steps; ++i) {
    if (drive) rb.SetVelocity(velocity);
    s.Steps(1);
    const Vector3 now = ball.transform().Position();
    f.deepest = std::max(f.deepest, kBallRadius - obstacle.distance(now));
    for (int k = 0; k <= 32; ++k) {
      const Vector3 p = previous + (now - previous) * (static_cast<float>(k) / 32);
      if (obstacle.distance(p) < 0) f.tunnelled = true;
    }
    previous = now;
  }
  f.enters = log.Count("CollisionEnter");
  if (const Moment* m = log.First("CollisionEnter")) f.normalOnBall = m->normal;
  f.finalVelocity = rb.Velocity();
  f.finalPosition = ball.transform().Position();
  return f;
}

}  // namespace

TEST(ContinuousCollision, AFastBallNeverTunnelsThroughThinObstacles) {
  const float angles[] = {-60, -35, -10, 0, 20, 45, 60};        // degrees from head-on
  const float offsets[] = {-0.16f, -0.1f, -0.04f, 0, 0.03f, 0.08f, 0.15f};  // metres off centre
  for (const Obstacle& obstacle : kObstacles) {
    for (float angle : angles) {
      for (float offset : offsets) {
        SCOPED_TRACE(std::string(obstacle.name) + " angle " + std::to_string(angle) + " offset " +
                     std::to_string(offset));
        const float a = angle * Math::Deg2Rad;
        const Vector3 direction{std::sin(a), 0, std::cos(a)};
        // Shift across the path: sideways for upright things, upwards for the crossbar.
        const Vector3 across = obstacle.offsetAxis.y > 0 ? Vector3{0, 1, 0} : Vector3{std::cos(a), 0, -std::sin(a)};
        // Stagger the start so the steps fall at a different phase in each case.
        const float back = 3 + 0.037f * (angle + 60) / 10 + offset;
        const Vector3 start = -direction * back + across * offset;
        const Flight f = Fire(obstacle, start, direction * kSpeed, CollisionDetectionMode::Continuous);
        EXPECT_FALSE(f.tunnelled);
        // Sinking in a little at a step is fine (up to 4 cm, met only when grazing a box's
        // corner at 60°); the centre never crosses the obstacle.
        EXPECT_LT(f.deepest, 0.04f) << "penetration at a step, metres";
        if (offset == 0) {
          EXPECT_GE(f.enters, 1) << "a dead-centre shot reports its contact";
          EXPECT_LT(glm::dot(f.finalVelocity, direction), kSpeed * 0.9f) << "and is stopped or turned";
        }
      }
    }
  }
}

TEST(ContinuousCollision, ABallKeptAtFullSpeedIntoAPostStillNeverPassesIt) {
  for (float offset : {0.0f, 0.05f, -0.09f}) {
    SCOPED_TRACE(offset);
    const Flight f = Fire(kObstacles[0], {offset, 0, -2.5f}, {0, 0, kSpeed}, CollisionDetectionMode::Continuous,
                          /*drive=*/true, 60);
    EXPECT_FALSE(f.tunnelled);
    EXPECT_LT(f.deepest, 0.03f);
  }
}

TEST(ContinuousCollision, TheContactNormalOnTheBallPointsBackFromTheBoardAndItBounces) {
  const Flight f = Fire(kObstacles[5], {0, 0, -3}, {0, 0, kSpeed}, CollisionDetectionMode::Continuous);
  ASSERT_EQ(f.enters, 1);
  EXPECT_NEAR(f.normalOnBall.z, -1, 1e-3f);
  // Bounciness 0.5 against the board's 0 averages to 0.25: back at about 7.5 m/s.
  EXPECT_NEAR(f.finalVelocity.z, -0.25f * kSpeed, 1.0f);
  EXPECT_LT(f.finalPosition.z, -0.5f);
}

// Without continuous collision the same ball goes through a thin board: with the steps
// placed so that no step ends touching the front face, the one step that overlaps ends
// past the middle and the overlap is resolved forwards. This is why the ball uses
// CollisionDetectionMode::Continuous.
TEST(ContinuousCollision, WithoutItTheBallTunnelsThroughAThinBoard) {
  // Steps of 0.24 m from z = 0.08 − 10·0.24: the last step before the board ends at
  // z = −0.16 (0.04 m short of touching), the next at z = +0.08, inside and past the middle.
  const Vector3 start{0, 0, 0.08f - 10 * kSpeed * kStep};
  const Flight discrete = Fire(kObstacles[5], start, {0, 0, kSpeed}, CollisionDetectionMode::Discrete);
  EXPECT_TRUE(discrete.tunnelled);
  EXPECT_GT(discrete.finalPosition.z, 1) << "it flew on behind the board";
  const Flight continuous = Fire(kObstacles[5], start, {0, 0, kSpeed}, CollisionDetectionMode::Continuous);
  EXPECT_FALSE(continuous.tunnelled);
  EXPECT_LT(continuous.finalPosition.z, 0);
}

TEST(ContinuousCollision, AnOffCentreBallColliderFallsBackToDiscreteAndSaysSo) {
  ScopedLogCapture log;
  PhysicsScene s;
  GameObject& ball = s.Ball("ball", {0, 0, -3}, kBallRadius, {0, 0, kSpeed}, CollisionDetectionMode::Continuous);
  ball.GetComponent<SphereCollider>()->center = {0, 0.05f, 0};
  s.Steps(2);
  EXPECT_EQ(log.Count("Rigidbody on ball: continuous collision needs one solid collider centred on the body; "
                      "stepping it discretely"),
            1u);
}
