// Rigid bodies, colliders, triggers, contacts, ray casts and the step, in a headless player.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "physics_fixture.h"

using namespace Terrace;
using namespace Terrace::Testing;

namespace {

// Compares axis by axis, so the tolerance bounds each component and not the length of the
// difference. The checks are non-fatal: one call can report all three axes, and the test carries
// on afterwards.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST(PhysicsStep, BallFallsOntoABoxAndComesToRestOnItsTop) {
  PhysicsScene s;
  s.Box("ground", {0, -0.5f, 0}, {4, 1, 4});  // top face at y = 0
  GameObject& ball = s.Ball("ball", {0.3f, 2, -0.2f}, 0.11f);
  // Free fall covers about 0.44 m in 0.3 s, which puts the ball near y = 1.56, clearly under the
  // 1.7 limit and still far from the ground.
  s.Seconds(0.3f);
  EXPECT_LT(ball.transform().Position().y, 1.7f) << "the ball falls";
  s.Seconds(4);
  // The resting height is the radius, 0.11 m, above the top face at y = 0. x and z must still be
  // the starting values, so a sideways drift during the landing fails here too.
  ExpectNear(ball.transform().Position(), {0.3f, 0.11f, -0.2f}, 0.01f);
  EXPECT_LT(glm::length(ball.GetComponent<Rigidbody>()->Velocity()), 0.05f);
  EXPECT_EQ(s.world.StepCount(), s.player.time().frameCount) << "one physics step per fixed step";
}

TEST(PhysicsStep, GravityIsTheWorldsAndCanBeSwitchedOffPerBody) {
  struct Case {
    Vector3 gravity;
    bool useGravity;
    float expectedDrop;  // after 125 steps of 0.008 s, semi-implicit Euler: g·dt²·n(n+1)/2
  };
  // Semi-implicit Euler updates velocity before position, so step k moves the body by g·dt²·k, and
  // the sum over k gives n(n+1)/2. With dt = 0.008 and n = 125 the factor is 0.504, a drop of
  // 4.944 m at 9.81. The exact parabola would give 4.905 m.
  const float n = 125, factor = kStep * kStep * n * (n + 1) / 2;
  const Case cases[] = {
      {{0, -9.81f, 0}, true, 9.81f * factor},
      {{0, -1.62f, 0}, true, 1.62f * factor},
      {{0, -9.81f, 0}, false, 0},
  };
  for (const Case& c : cases) {
    PhysicsScene s;
    s.world.SetGravity(c.gravity);
    GameObject& ball = s.Ball("ball", {0, 100, 0}, 0.11f);
    ball.GetComponent<Rigidbody>()->useGravity = c.useGravity;
    s.Steps(125);
    // The tolerance grows with the drop, from 1 mm for the floating ball to about 6 mm for the
    // 4.944 m fall. That is still tight enough to tell this integration scheme from the exact
    // parabola, which lies 39 mm away.
    EXPECT_NEAR(100 - ball.transform().Position().y, c.expectedDrop, 1e-3f * (1 + c.expectedDrop));
  }
}

TEST(PhysicsStep, ForceModesChangeVelocityByTheirRules) {
  struct Case {
    ForceMode mode;
    float expectedSpeed;  // after one step, mass 2 kg, 10 units along x
  };
  // Mass divides only Force and Impulse, and the step length scales only Force and Acceleration.
  // For 10 units on 2 kg that makes 0.04, 0.08, 5 and 10 m/s, so no two modes can be mixed up
  // unnoticed.
  const Case cases[] = {{ForceMode::Force, 10.0f / 2 * kStep},
                        {ForceMode::Acceleration, 10.0f * kStep},
                        {ForceMode::Impulse, 10.0f / 2},
                        {ForceMode::VelocityChange, 10.0f}};
  for (const Case& c : cases) {
    PhysicsScene s;
    GameObject& ball = s.Ball("ball", {0, 0, 0}, 0.5f);
    auto& rb = *ball.GetComponent<Rigidbody>();
    rb.mass = 2;
    rb.useGravity = false;
    s.Steps(1);
    rb.AddForce({10, 0, 0}, c.mode);
    s.Steps(1);
    EXPECT_NEAR(rb.Velocity().x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.mode);
    // No force is added before this step, so a force left over from the last one would raise the
    // speed again. The unchanged value also relies on linear drag being zero by default.
    s.Steps(1);
    EXPECT_NEAR(rb.Velocity().x, c.expectedSpeed, 1e-4f) << "a force acts for one step only";
  }
}

TEST(PhysicsStep, DragSlowsByOneOverOnePlusDragTimesStep) {
  PhysicsScene s;
  GameObject& ball = s.Ball("ball", {0, 0, 0}, 0.5f, {10, 0, 0});
  auto& rb = *ball.GetComponent<Rigidbody>();
  rb.useGravity = false;
  rb.drag = 2;
  s.Steps(125);
  // Each step divides the speed by 1 + 2·0.008 = 1.016, which leaves about 1.375 m/s after 125
  // steps. A true exponential decay would leave 1.353 and a factor of 1 − drag·dt about 1.332; the
  // 0.01 tolerance rejects both.
  EXPECT_NEAR(rb.Velocity().x, 10 * std::pow(1 / (1 + 2 * kStep), 125.0f), 0.01f);
}

TEST(PhysicsStep, ConstraintsFreezeAxesAndSpinIsClamped) {
  PhysicsScene s;
  GameObject& ball = s.Ball("ball", {0, 5, 0}, 0.5f, {1, 0, 1});
  auto& rb = *ball.GetComponent<Rigidbody>();
  // Gravity stays on and the launch velocity has a z part, so both frozen axes have something to
  // hold back. Only x is free: 50 steps at 1 m/s make 0.4 m.
  rb.constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezePositionZ;
  // With angular drag the spin would decay below the limit, and the final reading would no longer
  // show the clamp itself.
  rb.angularDrag = 0;
  rb.SetAngularVelocity({0, 50, 0});
  s.Steps(50);
  ExpectNear(ball.transform().Position(), {50 * kStep, 5, 0}, 1e-3f);
  EXPECT_NEAR(glm::length(rb.AngularVelocity()), 7, 1e-3f) << "maxAngularVelocity defaults to 7 rad/s";
}

TEST(PhysicsStep, TeleportingTheTransformMovesTheBodyAndKeepsItsVelocity) {
  PhysicsScene s;
  GameObject& ball = s.Ball("ball", {0, 0, 0}, 0.1f, {0, 0, 5});
  ball.GetComponent<Rigidbody>()->useGravity = false;
  s.Steps(10);
  // By now the ball has flown to z = 0.4. Writing the transform puts it back at z = 0, so one more
  // step must end at 0.04; a body that ignored the write would end at 0.44.
  ball.transform().SetPosition({3, 1, 0});
  s.Steps(1);
  ExpectNear(ball.transform().Position(), {3, 1, 5 * kStep}, 1e-4f);
  ExpectNear(ball.GetComponent<Rigidbody>()->Velocity(), {0, 0, 5}, 1e-4f);
}

TEST(PhysicsStep, SameRunTwiceGivesTheSamePositionsToTheBit) {
  // Each call builds its own scene, so the two runs share no world state and any difference comes
  // from the simulation itself.
  const auto run = [] {
    PhysicsScene s;
    s.Box("ground", {0, -0.5f, 0}, {20, 1, 20});
    s.Box("wall", {0, 1, 3}, {6, 2, 0.2f}).GetComponent<BoxCollider>()->material.bounciness = 0.5f;
    std::vector<GameObject*> balls;
    // Every ball gets its own start, speed and spin: x runs from -1.5 to 1.5, and the speed
    // towards the wall from 12 to 17 m/s. This gives the runs varied contacts with the wall and
    // the ground to reproduce.
    for (int i = 0; i < 6; ++i) {
      GameObject& b = s.Ball("ball" + std::to_string(i), {-1.5f + 0.6f * i, 0.5f + 0.3f * i, -2},
                             0.11f, {0.5f * i - 1, 2, 12 + i}, CollisionDetectionMode::Continuous);
      b.GetComponent<SphereCollider>()->material.bounciness = 0.6f;
      b.GetComponent<Rigidbody>()->SetAngularVelocity({0, 3.0f * i, 0});
      balls.push_back(&b);
    }
    s.Seconds(2);
    std::vector<float> out;
    for (GameObject* b : balls) {
      const Vector3 p = b->transform().Position();
      const Quaternion q = b->transform().Rotation();
      // Seven floats per ball, 42 in all: position first, then rotation. Entry i of the result
      // belongs to ball i / 7, which helps when reading a failed index below.
      out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
  };
  const auto first = run();
  const auto second = run();
  // Must stop the test on a mismatch, because the loop below indexes both vectors with the size of
  // the first.
  ASSERT_EQ(first.size(), second.size());
  // Exact equality is intended here: a tolerance would hide small differences that grow with every
  // later contact.
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << i;
  // Entry 2 is the z of ball 0. Being short of the wall's centre at z = 3 shows that the compared
  // runs did include collisions and not just free flight.
  EXPECT_LT(first[2], 3) << "the balls bounced off the wall";
}

TEST(Kinematic, ABodyMovedByItsTransformOrMovePositionPushesADynamicOne) {
  enum class How { Transform, MovePosition };
  // Both ways of moving must give the body a velocity that contacts can pass on. A pusher that
  // merely jumped from place to place would shove the ball out of the overlap without carrying it
  // along at 2 m/s.
  for (How how : {How::Transform, How::MovePosition}) {
    PhysicsScene s;
    s.world.SetGravity({0, 0, 0});
    GameObject& pusher = s.Box("pusher", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    auto& kinematic = pusher.AddComponent<Rigidbody>();
    kinematic.isKinematic = true;
    GameObject& ball = s.Ball("ball", {1, 0, 0}, 0.2f);
    auto& recorder = ball.AddComponent<MomentRecorder>();
    for (int i = 1; i <= 125; ++i) {  // 2 m/s along x for one second
      // The target is computed from i and not added to the current position, so rounding does not
      // build up and the pusher ends at 2·0.008·125 = 2 m.
      const Vector3 target{2.0f * kStep * i, 0, 0};
      if (how == How::Transform) pusher.transform().SetPosition(target);
      if (how == How::MovePosition) kinematic.MovePosition(target);
      s.Steps(1);
    }
    EXPECT_NEAR(pusher.transform().Position().x, 2, 1e-4f) << "a kinematic body is not pushed back";
    // The pusher's front face ends at 2.25, so a ball of radius 0.2 touching it has its centre at
    // 2.45. The limit leaves 5 cm for overlap.
    EXPECT_GT(ball.transform().Position().x, 2.4f) << "the ball stays ahead of the pusher";
    EXPECT_GT(ball.GetComponent<Rigidbody>()->Velocity().x, 1.5f);
    // The contact has to hold while the ball is pushed; if it broke and formed again, a second
    // enter would be counted.
    EXPECT_EQ(recorder.Count("CollisionEnter"), 1);
  }
}

TEST(Contacts, CollisionEnterHandsBothObjectsTheNormalTowardsThemselves) {
  PhysicsScene s;
  GameObject& ground = s.Box("ground", {0, -0.5f, 0}, {4, 1, 4});
  auto& groundLog = ground.AddComponent<MomentRecorder>();
  GameObject& ball = s.Ball("ball", {0.5f, 1, 0}, 0.11f);
  auto& ballLog = ball.AddComponent<MomentRecorder>();
  // The fall takes about 0.43 s, so more than half a second remains for the resting contact and
  // its stay messages.
  s.Seconds(1);

  // These assertions guard the dereferences below, since First yields a null pointer when no such
  // moment was recorded.
  ASSERT_EQ(ballLog.Count("CollisionEnter"), 1);
  ASSERT_EQ(groundLog.Count("CollisionEnter"), 1);
  const Moment& onBall = *ballLog.First("CollisionEnter");
  const Moment& onGround = *groundLog.First("CollisionEnter");
  EXPECT_EQ(onBall.other, "ground");
  EXPECT_EQ(onGround.other, "ball");
  EXPECT_EQ(onBall.step, onGround.step) << "both in the same delivery";
  EXPECT_FALSE(onBall.otherHasBody) << "the ground is static";
  EXPECT_TRUE(onGround.otherHasBody) << "the ball's body comes with the collision";
  ASSERT_GT(onBall.contacts, 0u);
  ExpectNear(onBall.normal, {0, 1, 0}, 1e-3f);     // from the ground towards the ball
  ExpectNear(onGround.normal, {0, -1, 0}, 1e-3f);  // from the ball towards the ground
  // The touching point lies on the ground's top face straight below the ball's centre, not at the
  // centre of either object.
  ExpectNear(onBall.point, {0.5f, 0, 0}, 0.02f);
  // Fell about 0.89 m: v = sqrt(2·9.81·0.89) ≈ 4.2 m/s; relative = other − self.
  EXPECT_NEAR(onBall.relativeVelocity.y, 4.2f, 0.3f);
  EXPECT_NEAR(onGround.relativeVelocity.y, -4.2f, 0.3f);
  EXPECT_GT(ballLog.Count("CollisionStay"), 10) << "resting contact stays";
  EXPECT_EQ(ballLog.Count("CollisionExit"), 0);

  // Lifted off: exit on both.
  ball.transform().SetPosition({0.5f, 3, 0});
  // Moving the transform alone delivers nothing; the lost contact is noticed while stepping, and
  // both sides then hear of it exactly once.
  s.Steps(2);
  EXPECT_EQ(ballLog.Count("CollisionExit"), 1);
  EXPECT_EQ(groundLog.Count("CollisionExit"), 1);
}

TEST(Contacts, ABodysChildCollidersFormOneCompoundAndBothObjectsHearOfContacts) {
  PhysicsScene s;
  s.Box("ground", {0, -0.5f, 0}, {10, 1, 10});
  GameObject& body = s.player.CreateObject("body");
  body.transform().SetPosition({0, 0.4f, 0});
  auto& rb = body.AddComponent<Rigidbody>();
  auto& bodyLog = body.AddComponent<MomentRecorder>();
  // Neither child has a Rigidbody of its own, so both colliders attach to the one on the parent
  // and move with it. The recorders on the children show that messages also reach the object
  // carrying the touching collider.
  GameObject& left = body.CreateChild("left");
  left.transform().SetLocalPosition({-1, 0, 0});
  left.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
  auto& leftLog = left.AddComponent<MomentRecorder>();
  GameObject& right = body.CreateChild("right");
  right.transform().SetLocalPosition({1, 0, 0});
  right.AddComponent<SphereCollider>().radius = 0.25f;
  auto& rightLog = right.AddComponent<MomentRecorder>();
  s.Seconds(3);

  // A dumbbell resting on its two ends: the body's origin sits 0.25 m up.
  EXPECT_NEAR(body.transform().Position().y, 0.25f, 0.02f);
  EXPECT_NEAR(left.transform().Position().y, right.transform().Position().y, 0.02f) << "moves as one";
  // At least one and not exactly one: an end may bounce or rock on landing and touch the ground
  // again. The sums below hold however often that happens.
  EXPECT_GE(leftLog.Count("CollisionEnter"), 1);
  EXPECT_GE(rightLog.Count("CollisionEnter"), 1);
  EXPECT_EQ(leftLog.First("CollisionEnter")->other, "ground");
  // The body's object hears of every contact of both children.
  EXPECT_EQ(bodyLog.Count("CollisionEnter"), leftLog.Count("CollisionEnter") + rightLog.Count("CollisionEnter"));
  EXPECT_EQ(bodyLog.Count("CollisionStay"), leftLog.Count("CollisionStay") + rightLog.Count("CollisionStay"));

  // The ray comes down at x = 1, over the right end. The hit must name the child's collider but
  // the parent's body.
  auto hit = s.world.Raycast({{1, 5, 0}, {0, -1, 0}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, right.GetComponent<SphereCollider>());
  EXPECT_EQ(hit->rigidbody, &rb);
}

// Which body a collider belongs to follows the hierarchy and the bodies as they change
// between steps: moved under a body it is part of it, moved out it is scenery again, and
// a body added above a collider takes it in.
TEST(Contacts, ACollidersBodyFollowsParentsAndBodiesAsTheyChange) {
  PhysicsScene s;
  s.Box("ground", {0, -0.5f, 0}, {20, 1, 20});
  GameObject& carrier = s.player.CreateObject("carrier");
  carrier.transform().SetPosition({0, 3, 0});
  carrier.AddComponent<SphereCollider>().radius = 0.25f;
  carrier.AddComponent<Rigidbody>().mass = 1;
  GameObject& leg = s.Box("leg", {8, 0.5f, 0}, {0.5f, 1, 0.5f});
  s.Seconds(2);
  EXPECT_NEAR(carrier.transform().Position().y, 0.25f, 0.02f) << "resting on its own sphere";

  // The leg hangs 1 m below the carrier's centre: the carrier now stands on it.
  leg.transform().SetParent(&carrier.transform(), WorldPositionStays::No);
  // The leg is 1 m tall, so centred 1 m below the carrier it reaches down to 1.5 m below it. That
  // is the standing height expected after the drop.
  leg.transform().SetLocalPosition({0, -1, 0});
  // Lifting the carrier first leaves room for the leg: its lower end starts at y = 1.5 and not
  // inside the ground.
  carrier.transform().SetPosition({0, 3, 0});
  s.Seconds(3);
  EXPECT_NEAR(carrier.transform().Position().y, 1.5f, 0.03f) << "standing on the leg";

  // Taken off and put aside, the leg is scenery again and the carrier drops.
  leg.transform().SetParent(nullptr);
  // The leg is moved away from under the carrier; left in place, it would still hold the carrier
  // up as a static box.
  leg.transform().SetPosition({8, 0.5f, 0});
  s.Seconds(3);
  EXPECT_NEAR(carrier.transform().Position().y, 0.25f, 0.03f) << "back on its sphere";
  EXPECT_NEAR(leg.transform().Position().y, 0.5f, 1e-4f) << "scenery does not fall";

  // A body added above a collider that had none takes it along.
  GameObject& crate = s.player.CreateObject("crate");
  crate.transform().SetPosition({-5, 4, 0});
  GameObject& lid = crate.CreateChild("lid");
  lid.AddComponent<BoxCollider>().size = {1, 0.2f, 1};
  s.Seconds(1);
  // For this first second the lid has no body above it, so it must hang at y = 4 as scenery. Only
  // the Rigidbody added next may start the fall.
  EXPECT_NEAR(lid.transform().Position().y, 4, 1e-4f);
  crate.AddComponent<Rigidbody>().mass = 1;
  s.Seconds(3);
  // The lid is 0.2 m thick and centred on the crate's origin, so the origin comes to rest at half
  // of that, 0.1 m.
  EXPECT_NEAR(crate.transform().Position().y, 0.1f, 0.03f) << "the crate fell on its lid";
}

TEST(Triggers, EnterStayExitReachBothObjectsInOrder) {
  enum class Mover { DynamicBody, KinematicBody, StaticCollider };
  // The three movers cover the pairings with a static trigger: a dynamic or a kinematic visitor
  // must be reported, a static one must not, even though it passes through the same space.
  for (Mover mover : {Mover::DynamicBody, Mover::KinematicBody, Mover::StaticCollider}) {
    PhysicsScene s;
    s.world.SetGravity({0, 0, 0});
    GameObject& volume = s.Box("volume", {0, 0, 0}, {1, 1, 1});
    volume.GetComponent<BoxCollider>()->isTrigger = true;
    auto& volumeLog = volume.AddComponent<MomentRecorder>();
    GameObject& visitor = s.player.CreateObject("visitor");
    visitor.transform().SetPosition({-2, 0, 0});
    visitor.AddComponent<SphereCollider>().radius = 0.1f;
    Rigidbody* rb = nullptr;
    if (mover != Mover::StaticCollider) {
      rb = &visitor.AddComponent<Rigidbody>();
      rb->isKinematic = mover == Mover::KinematicBody;
      rb->SetVelocity({2, 0, 0});
    }
    auto& visitorLog = visitor.AddComponent<MomentRecorder>();
    for (int i = 1; i <= 250; ++i) {  // 4 m along x in 2 s
      // The dynamic visitor flies on its launch velocity, the other two are placed by their
      // transforms. All three follow the same path from x = -2 to x = 2.
      if (mover != Mover::DynamicBody) visitor.transform().SetPosition({-2 + 2.0f * kStep * i, 0, 0});
      s.Steps(1);
    }
    EXPECT_GT(visitor.transform().Position().x, 1.9f) << "a trigger never stops anything";

    for (auto* log : {&volumeLog, &visitorLog}) {
      if (mover == Mover::StaticCollider) {
        EXPECT_TRUE(log->moments.empty()) << "two static colliders never meet";
        continue;
      }
      // Ends the test on an empty log, because front() and back() on an empty container are
      // undefined.
      ASSERT_FALSE(log->moments.empty());
      EXPECT_EQ(log->Count("TriggerEnter"), 1);
      EXPECT_EQ(log->Count("TriggerExit"), 1);
      // About 1.2 m of overlap at 2 m/s: ~75 steps; enter and exit count as one each.
      EXPECT_NEAR(log->Count("TriggerStay"), 73, 3);
      EXPECT_EQ(log->moments.front().kind, "TriggerEnter");
      EXPECT_EQ(log->moments.back().kind, "TriggerExit");
      EXPECT_EQ(log->Count("CollisionEnter"), 0);
      // Skips the first and last entries, so every moment between enter and exit has to be a stay.
      // Writing i + 1 < size avoids the unsigned wrap that size - 1 would have at zero.
      for (size_t i = 1; i + 1 < log->moments.size(); ++i) EXPECT_EQ(log->moments[i].kind, "TriggerStay");
    }
    if (mover != Mover::StaticCollider) {
      EXPECT_EQ(volumeLog.moments.front().other, "visitor");
      EXPECT_EQ(visitorLog.moments.front().other, "volume");
      EXPECT_EQ(volumeLog.moments.front().step, visitorLog.moments.front().step);
      // Enter when the sphere's surface reaches the face at x = -0.5: x = -0.6 after 1.4 m.
      EXPECT_NEAR(static_cast<float>(volumeLog.moments.front().step) * kStep * 2, 1.4f, 0.04f);
    }
  }
}

TEST(Triggers, DisablingAColliderEndsItsContactsForThePartner) {
  PhysicsScene s;
  GameObject& volume = s.Box("volume", {0, 0, 0}, {2, 2, 2});
  volume.GetComponent<BoxCollider>()->isTrigger = true;
  auto& volumeLog = volume.AddComponent<MomentRecorder>();
  GameObject& ball = s.Ball("ball", {0, 0, 0}, 0.2f);
  ball.GetComponent<Rigidbody>()->useGravity = false;
  // The ball starts inside the volume, so the enter must come from the overlap itself and not from
  // crossing a face.
  s.Steps(3);
  ASSERT_EQ(volumeLog.Count("TriggerEnter"), 1);
  // The ball does not move: switching it off has to end the pair by itself, and the volume, which
  // stays active, must still be told.
  ball.SetActive(false);
  s.Steps(2);
  EXPECT_EQ(volumeLog.Count("TriggerExit"), 1);
  ball.SetActive(true);
  s.Steps(2);
  EXPECT_EQ(volumeLog.Count("TriggerEnter"), 2) << "back in: a new enter";
}

namespace {
// Destroys what it touches and itself, adds a collider and turns another off, all from
// inside the callbacks.
class Wrecker : public Component {
 public:
  // Optional: when left null, the collision callback switches nothing off.
  GameObject* switchOff = nullptr;
  int calls = 0;

 protected:
  // The order is deliberately awkward: the component is added after its own object was handed to
  // Destroy. Object and component must therefore stay valid until the callback returns, and the
  // new sphere must not outlive the object.
  void OnCollisionEnter(const Collision& c) override {
    ++calls;
    player().Destroy(*c.gameObject);
    player().Destroy(gameObject());
    gameObject().AddComponent<SphereCollider>().radius = 2;
    if (switchOff) switchOff->SetActive(false);
  }
  // Disables the collider while its own trigger message is being delivered, then destroys its
  // owner, so the pair being reported loses one side in two ways at once.
  void OnTriggerEnter(Collider& other) override {
    ++calls;
    other.SetEnabled(false);
    player().Destroy(other.gameObject());
  }
};
}  // namespace

TEST(Callbacks, DestroyingAndChangingObjectsInsideACallbackIsSafe) {
  PhysicsScene s;
  s.Box("ground", {0, -0.5f, 0}, {4, 1, 4});
  s.Box("target", {0, 0.2f, 0}, {0.4f, 0.4f, 0.4f});
  GameObject& other = s.Box("other", {3, 0.2f, 0}, {0.4f, 0.4f, 0.4f});
  GameObject& ball = s.Ball("ball", {0, 1.5f, 0}, 0.11f);
  auto& wrecker = ball.AddComponent<Wrecker>();
  wrecker.switchOff = &other;
  GameObject& volume = s.Box("volume", {-3, 0, 0}, {1, 1, 1});
  volume.GetComponent<BoxCollider>()->isTrigger = true;
  volume.AddComponent<Wrecker>();
  s.Ball("intruder", {-3, 2, 0}, 0.1f);
  // One second covers both events: the ball reaches the target's top after about 0.45 s, the
  // intruder the trigger volume after about 0.53 s.
  s.Seconds(1);

  EXPECT_EQ(s.player.Find("ball"), nullptr);
  EXPECT_EQ(s.player.Find("target"), nullptr);
  EXPECT_EQ(s.player.Find("intruder"), nullptr);
  EXPECT_EQ(s.player.Find("other"), nullptr) << "inactive";
  EXPECT_NE(s.player.Find("ground"), nullptr);
  // The ray passes through where the target and the ball were. Hitting the ground shows that their
  // colliders are gone too, including the 2 m sphere added during the callback, which would have
  // been struck first.
  EXPECT_EQ(s.world.Raycast({{0, 3, 0}, {0, -1, 0}})->collider->gameObject().name, "ground");
  // Further steps would trip over any contact pair that still referred to a destroyed collider.
  s.Seconds(0.5f);  // and the world goes on
}

TEST(Raycasts, HitTheNearestColliderWithPointNormalAndDistance) {
  PhysicsScene s;
  s.Box("near", {0, 0, 5}, {1, 1, 1});
  GameObject& trigger = s.Box("trigger", {0, 0, 3}, {1, 1, 1});
  trigger.GetComponent<BoxCollider>()->isTrigger = true;
  GameObject& layered = s.Box("layered", {0, 0, 1}, {1, 1, 1});
  // Moves only this box to layer 8, so clearing bit 8 in a mask takes it out of a query and leaves
  // the others in.
  layered.layer = 8;
  GameObject& sphere = s.player.CreateObject("sphere");
  sphere.transform().SetPosition({0, 0, 10});
  sphere.AddComponent<SphereCollider>().radius = 1;

  struct Case {
    const char* what;
    Ray ray;
    float maxDistance;
    uint32_t mask;
    QueryTriggerInteraction triggers;
    const char* expected;  // nullptr: no hit
    Vector3 point, normal;
    float distance;
  };
  const Vector3 o{0, 0, -2};
  const float inf = std::numeric_limits<float>::infinity();
  const uint32_t noLayer8 = kDefaultRaycastLayers & ~(1u << 8);
  // Along z the front faces lie at 0.5, 2.5, 4.5 and 9, so from z = -2 the boxes are 2.5, 4.5 and
  // 6.5 m away. The angled case runs at x = 0.6, just beside the boxes, and meets the sphere at 10
  // − sqrt(1 − 0.36) = 9.2. UseGlobal relies on triggers being hit by default.
  const Case cases[] = {
      {"nearest", {o, {0, 0, 1}}, inf, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, "layered",
       {0, 0, 0.5f}, {0, 0, -1}, 2.5f},
      {"layer masked out", {o, {0, 0, 1}}, inf, noLayer8, QueryTriggerInteraction::UseGlobal, "trigger",
       {0, 0, 2.5f}, {0, 0, -1}, 4.5f},
      {"triggers ignored", {o, {0, 0, 1}}, inf, noLayer8, QueryTriggerInteraction::Ignore, "near", {0, 0, 4.5f},
       {0, 0, -1}, 6.5f},
      {"too short", {o, {0, 0, 1}}, 2.4f, kAllLayers, QueryTriggerInteraction::Collide, nullptr, {}, {}, 0},
      {"from above onto the sphere", {{0, 5, 10}, {0, -1, 0}}, inf, kAllLayers, QueryTriggerInteraction::Collide,
       "sphere", {0, 1, 10}, {0, 1, 0}, 4},
      {"sphere at an angle", {{0.6f, 0, 0}, {0, 0, 1}}, inf, noLayer8, QueryTriggerInteraction::Ignore, "sphere",
       {0.6f, 0, 9.2f}, {0.6f, 0, -0.8f}, 9.2f},
      {"missing everything", {o, {0, 1, 0}}, inf, kAllLayers, QueryTriggerInteraction::Collide, nullptr, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto hit = s.world.Raycast(c.ray, c.maxDistance, c.mask, c.triggers);
    if (!c.expected) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject()->name, c.expected);
    ExpectNear(hit->point, c.point, 1e-3f);
    ExpectNear(hit->normal, c.normal, 1e-3f);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
  }

  // With the global switch off, the default query skips the trigger and reaches the box behind it.
  // The RaycastAll call asks for Collide explicitly, which overrides the switch, and must return
  // its hits nearest first.
  s.world.queriesHitTriggers = false;
  EXPECT_EQ(s.world.Raycast({o, {0, 0, 1}}, inf, noLayer8)->gameObject()->name, "near");
  const auto all = s.world.RaycastAll({o, {0, 0, 1}}, inf, kAllLayers, QueryTriggerInteraction::Collide);
  std::vector<std::string> names;
  for (auto& h : all) names.push_back(h.gameObject()->name);
  EXPECT_EQ(names, (std::vector<std::string>{"layered", "trigger", "near", "sphere"}));
}

TEST(Raycasts, SeeCollidersMovedOrAddedThisFrame) {
  PhysicsScene s;
  GameObject& box = s.Box("box", {0, 0, 5}, {1, 1, 1});
  // No step runs anywhere in this test, so each query itself has to take in the latest objects and
  // transforms.
  EXPECT_TRUE(s.world.Raycast({{0, 0, 0}, {0, 0, 1}})) << "added before any step";
  box.transform().SetPosition({3, 0, 5});
  EXPECT_FALSE(s.world.Raycast({{0, 0, 0}, {0, 0, 1}})) << "moved away";
  // Around x = 3 a width of 8 spans -1 to 7, which brings the box back over the ray at x = 0.
  box.transform().SetLocalScale({8, 1, 1});
  EXPECT_TRUE(s.world.Raycast({{0, 0, 0}, {0, 0, 1}})) << "scaled back into the ray";
}

TEST(Raycasts, NonConvexMeshGivesTriangleAndTextureCoordinate) {
  PhysicsScene s;
  // A quad facing -z at z = 4, x and y in [-1, 1], texture 0..1 across.
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
  mesh->SetUvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // The shared edge runs from corner 0 to corner 2. The two sample points below lie on opposite
  // sides of it, so both triangles are tested.
  mesh->SetTriangles({0, 2, 1, 0, 3, 2});
  GameObject& screen = s.player.CreateObject("screen");
  screen.transform().SetPosition({0, 0, 4});
  screen.layer = 9;
  auto& collider = screen.AddComponent<MeshCollider>();
  // The flat quad needs the triangle form: it spans no volume for a convex hull, and the hit must
  // name a triangle.
  collider.convex = false;
  collider.SetGeometry(mesh->Geometry());

  struct Case {
    Vector2 at;
    Vector2 uv;
  };
  // The texture coordinate is (x + 1) / 2 and (y + 1) / 2, so (0.5, -0.5) gives (0.75, 0.25). A
  // mix-up in the weights of the triangle's corners would show here.
  for (const Case& c : {Case{{0.5f, -0.5f}, {0.75f, 0.25f}}, Case{{-0.8f, 0.6f}, {0.1f, 0.8f}}}) {
    auto hit = s.world.Raycast({{c.at.x, c.at.y, 0}, {0, 0, 1}}, std::numeric_limits<float>::infinity(), 1u << 9);
    ASSERT_TRUE(hit);
    EXPECT_GE(hit->triangleIndex, 0);
    EXPECT_NEAR(hit->textureCoord.x, c.uv.x, 1e-4f);
    EXPECT_NEAR(hit->textureCoord.y, c.uv.y, 1e-4f);
    EXPECT_NEAR(hit->distance, 4, 1e-4f);
  }
  // From behind (inside a dome, say): still hit, normal facing the ray.
  auto back = s.world.Raycast({{0, 0, 8}, {0, 0, -1}}, 100, 1u << 9);
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->normal.z, 1, 1e-4f);
  EXPECT_FALSE(s.world.Raycast({{0, 0, 0}, {0, 0, 1}}, 100, 1u << 8)) << "layer 9 only";
}

TEST(Raycasts, FromTheCameraThroughTheScreenCentreHitWhatIsInFront) {
  PhysicsScene s;
  s.player.screen() = {1080, 1920, 420};
  GameObject& camObject = s.player.CreateObject("camera");
  camObject.transform().SetPosition({0, 1, -10});
  auto& camera = camObject.AddComponent<Camera>();
  s.Box("target", {0, 1, 0}, {1, 1, 1});
  s.Box("aside", {4, 1, 0}, {1, 1, 1});

  // Half of 1080 by 1920 is the screen centre. The unrotated camera looks along +z at height 1, so
  // the ray meets the target's near face at z = -0.5.
  auto centre = s.world.RaycastFromScreen(camera, {540, 960});
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre->gameObject()->name, "target");
  ExpectNear(centre->point, {0, 1, -0.5f}, 1e-3f);
  // A point on the right of the screen aims at the box off to the right.
  const Vector3 onScreen = camera.WorldToScreenPoint({4, 1, -0.5f});
  auto right = s.world.RaycastFromScreen(camera, {onScreen.x, onScreen.y});
  ASSERT_TRUE(right);
  EXPECT_EQ(right->gameObject()->name, "aside");
  // Screen y counts upwards, so 1900 of 1920 is near the top edge and the ray passes over both
  // boxes.
  EXPECT_FALSE(s.world.RaycastFromScreen(camera, {540, 1900})) << "the sky above";
}

TEST(Colliders, BadShapesLogAndTakeNoPartWithoutCrashing) {
  // Created before the scene, so it is already listening when the first collider is set up.
  ScopedLogCapture log;
  PhysicsScene s;
  GameObject& flat = s.player.CreateObject("flat");
  // All four points have y = 0, so they enclose no volume and cannot form a hull.
  flat.AddComponent<MeshCollider>().SetPoints({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}});
  GameObject& broken = s.player.CreateObject("broken");
  auto& mc = broken.AddComponent<MeshCollider>();
  mc.convex = false;
  // Only indices 0 to 2 exist, so 7 points past the vertices and the whole mesh must be refused.
  mc.SetPoints({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7});
  GameObject& empty = s.player.CreateObject("empty");
  empty.AddComponent<MeshCollider>();
  // A zero and negative size together with a negative mass must be brought into a usable range and
  // not rejected: the body still has to fall, about 3.5 cm in ten steps.
  GameObject& tiny = s.Box("tiny", {0, 5, 0}, {0, -1, 0});
  tiny.AddComponent<Rigidbody>().mass = -3;
  s.Steps(10);
  EXPECT_TRUE(log.ContainsSubstring("MeshCollider on flat: the points span no volume"));
  EXPECT_TRUE(log.ContainsSubstring("MeshCollider on broken: triangle index out of range"));
  // The ray crosses y = 0 inside the flat square, so a refused shape that still took part would be
  // hit.
  EXPECT_FALSE(s.world.Raycast({{0.5f, 1, 0.5f}, {0, -1, 0}}, 2));
  EXPECT_LT(tiny.transform().Position().y, 5) << "a clamped shape and mass still fall";
}

TEST(Colliders, ConvexMeshHullCollidesLikeTheShape) {
  PhysicsScene s;
  // An octahedron-ish hull: a square pyramid pair of half-size 1.
  GameObject& hull = s.player.CreateObject("hull");
  hull.AddComponent<MeshCollider>().SetPoints({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}});
  auto top = s.world.Raycast({{0, 5, 0}, {0, -1, 0}});
  ASSERT_TRUE(top);
  EXPECT_NEAR(top->point.y, 1, 0.01f) << "the hull's margin stays small";
  GameObject& ball = s.Ball("ball", {0.01f, 3, 0}, 0.1f);
  // Touching the apex takes about 0.62 s. Unhindered, the ball would be near y = -0.14 after 0.8
  // s, so staying above 0.9 shows that the hull stopped it.
  s.Seconds(0.8f);
  EXPECT_GT(ball.transform().Position().y, 0.9f) << "landed on the apex or slid off, never through";
}

TEST(Sleeping, SleepStopsABodyAndWakeUpOrAForceRestartsIt) {
  PhysicsScene s;
  GameObject& ball = s.Ball("ball", {0, 10, 0}, 0.1f);
  auto& rb = *ball.GetComponent<Rigidbody>();
  s.Steps(5);
  rb.Sleep();
  EXPECT_TRUE(rb.IsSleeping());
  const float y = ball.transform().Position().y;
  s.Steps(20);
  // Compared exactly, since a sleeping body must not be moved at all, although it was put to sleep
  // in mid-fall with gravity on.
  EXPECT_EQ(ball.transform().Position().y, y);
  rb.WakeUp();
  s.Steps(20);
  EXPECT_LT(ball.transform().Position().y, y);
  EXPECT_FALSE(rb.IsSleeping());
}
