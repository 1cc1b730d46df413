// Limb goals: a three-bone arm (shoulder, elbow, hand) posed by a clip. With weight 1 the
// hand lands on a reachable goal, with 0 it keeps the clip's pose, with 0.5 it lands half
// way (position lerp); unreachable goals stretch the arm straight towards them. Bone
// lengths never change, nothing turns NaN and the solution never builds on the last one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/limb_ik.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "tests/support/test_player.h"

using namespace Terrace;

namespace {

// Poses a small arm through an Animator and measures where the hand ends up in world space. The
// fixture builds the bones and a constant clip, and the tests set a goal and weights, run a pass
// and compare the hand with the goal or with the clip's own pose. Goals have to be set before the
// pass that uses them, or from a handler inside it. The last test calls the two-bone solver
// directly on bare transforms, without an Animator.
constexpr float kUpper = 0.3f;    // shoulder to elbow, m
constexpr float kForearm = 0.25f; // elbow to hand, m
constexpr float kMillimetre = 1e-3f;

// One NaN or infinite component is enough to reject the whole vector.
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct ArmFixture : testing::Test {
  Testing::TestPlayer tp{0.125};
  GameObject* keeper = nullptr;
  Transform* shoulder = nullptr;
  Transform* elbow = nullptr;
  Transform* hand = nullptr;
  Animator* animator = nullptr;
  std::shared_ptr<AnimationClip> pose = std::make_shared<AnimationClip>("reach pose");

  // The scene is registered before Boot, and the arm is built after it. The bones must exist under
  // these names, since the curves and the IK chain find them by path from the keeper, which
  // carries the Animator.
  void SetUp() override {
    tp->scenes().Register(0, "Start", [](Player&) {});
    tp.Boot();
    keeper = &tp->CreateObject("Keeper");
    // Moved and turned away from the origin so that mixing up local and world space shows as a
    // wrong hand position.
    keeper->transform().SetPosition({1, 0, -0.5f});
    keeper->transform().SetEulerAngles({0, 30, 0});
    shoulder = &keeper->CreateChild("Shoulder").transform();
    shoulder->SetLocalPosition({0.2f, 1.5f, 0});
    elbow = &shoulder->gameObject().CreateChild("Elbow").transform();
    elbow->SetLocalPosition({kUpper, 0, 0});
    elbow->SetLocalEulerAngles({0, 20, 0});  // a slight bend
    hand = &elbow->gameObject().CreateChild("Hand").transform();
    hand->SetLocalPosition({kForearm, 0, 0});

    // The clip raises the arm and bends the elbow more; the goals start from that pose.
    pose->SetLength(1);
    // The tests advance past the clip's one second; with looping and constant curves the pose is
    // the same at any time, so hand positions from different passes can be compared.
    pose->loop = true;
    pose->SetCurve("Shoulder", AnimatedProperty::EulerZ, AnimationCurve::Constant(0, 1, 25));
    pose->SetCurve("Shoulder/Elbow", AnimatedProperty::EulerY, AnimationCurve::Constant(0, 1, 40));
    auto controller = std::make_shared<AnimatorController>("arm");
    controller->AddState("reach", pose);
    animator = &keeper->AddComponent<Animator>();
    animator->SetController(controller);
    // The paths run from the root of the limb to its tip, in the same form as the curve paths
    // above.
    animator->SetIKChain(AvatarIKGoal::RightHand, "Shoulder", "Shoulder/Elbow", "Shoulder/Elbow/Hand");
  }

  // Gives the hand's world position in the clip's pose: weight 0 takes the goal out, and advancing
  // by 0 evaluates the pose without moving time. The weight stays 0 afterwards, so a test that
  // wants the goal back must set it, as Reach does.
  Vector3 ClipHand() {
    animator->SetIKPositionWeight(AvatarIKGoal::RightHand, 0);
    animator->Advance(0);
    return hand->Position();
  }

  // Sets goal and weight first because Advance is what applies them to the bones. The goal is in
  // world space.
  void Reach(const Vector3& goal, float weight) {
    animator->SetIKPosition(AvatarIKGoal::RightHand, goal);
    animator->SetIKPositionWeight(AvatarIKGoal::RightHand, weight);
    animator->Advance(0.125f);
  }

  // World distances between joints stay the same under rotation, so a change means that a bone was
  // moved or scaled instead of turned.
  void ExpectBoneLengthsKept() const {
    EXPECT_NEAR(glm::length(elbow->Position() - shoulder->Position()), kUpper, 1e-4f);
    EXPECT_NEAR(glm::length(hand->Position() - elbow->Position()), kForearm, 1e-4f);
  }
};

// Goals relative to the shoulder, all within 0.05 m .. 0.55 m.
const std::vector<Vector3> kReachable = {
    {0.4f, 0.1f, 0.1f}, {0.1f, -0.3f, 0.3f}, {-0.3f, 0, 0.2f}, {0.2f, 0.4f, -0.2f},
    {0.54f, 0, 0},      {0, 0, -0.12f},       {0.05f, 0.05f, 0.05f},
};

TEST_F(ArmFixture, WeightOneReachesEveryReachableGoal) {
  for (const Vector3& offset : kReachable) {
    // The shoulder only turns and doesn't move, so its position is a steady base for the offsets
    // whatever the last pass did.
    const Vector3 goal = shoulder->Position() + offset;
    Reach(goal, 1);
    EXPECT_LT(glm::length(hand->Position() - goal), kMillimetre) << offset.x << " " << offset.y << " " << offset.z;
    ExpectBoneLengthsKept();
  }
}

TEST_F(ArmFixture, WeightZeroKeepsTheClipPoseAndHalfWeightGoesHalfWay) {
  const Vector3 clipHand = ClipHand();
  // Read right after ClipHand, while the shoulder still holds the pure clip pose.
  const Quaternion clipShoulder = shoulder->LocalRotation();
  // With the elbow bent by 40 degrees the distance is about 0.52 m, against 0.55 m for a straight
  // arm.
  EXPECT_GT(glm::length(clipHand - shoulder->Position()), 0.4f) << "the clip pose is a bent arm";
  for (const Vector3& offset : kReachable) {
    const Vector3 goal = shoulder->Position() + offset;
    // From the second offset on, this follows a half-weight pass, so it also shows that weight 0
    // brings the clip's pose back.
    Reach(goal, 0);
    EXPECT_LT(glm::length(hand->Position() - clipHand), 1e-6f);
    EXPECT_LT(Math::Angle(shoulder->LocalRotation(), clipShoulder), 1e-3f);

    Reach(goal, 0.5f);
    // The blend is measured on the hand's position, not on joint angles: the hand must be at the
    // midpoint between clip pose and goal.
    EXPECT_LT(glm::length(hand->Position() - (clipHand + goal) * 0.5f), kMillimetre);
    ExpectBoneLengthsKept();
  }
}

TEST_F(ArmFixture, UnreachableGoalsStretchTheArmTowardsThem) {
  const Vector3 s = shoulder->Position();
  // The list includes a goal just 1 cm beyond the full reach of 0.55 m and one 10 km away, where
  // lost float precision would show.
  const std::vector<Vector3> far = {s + Vector3{2, 0, 0}, s + Vector3{0, -3, 0}, s + Vector3{-1, 1, 1},
                                    s + Vector3{0, 0, 0.56f}, s + Vector3{1e4f, 0, 0}};
  for (const Vector3& goal : far) {
    Reach(goal, 1);
    // Stops the test at once, since distances computed from a NaN position would tell nothing.
    ASSERT_TRUE(Finite(hand->Position()) && Finite(elbow->Position()));
    // A straight arm ends at full length along the goal's direction: for a goal 2 m along x, the
    // hand is 0.55 m along x from the shoulder.
    const Vector3 expected = s + glm::normalize(goal - s) * (kUpper + kForearm);
    EXPECT_LT(glm::length(hand->Position() - expected), kMillimetre);
    ExpectBoneLengthsKept();
  }
  // Degenerate goals leave the clip pose, never NaN.
  const Vector3 clipHand = ClipHand();
  // A goal on the shoulder has no direction to stretch along, and the other two have no usable
  // distance.
  for (const Vector3& goal : {s, Vector3{NAN, 0, 0}, Vector3{INFINITY, 1, 1}}) {
    Reach(goal, 1);
    EXPECT_TRUE(Finite(hand->Position()));
    EXPECT_LT(glm::length(hand->Position() - clipHand), 1e-5f);
  }
}

TEST_F(ArmFixture, GoalsNeverBuildOnTheLastSolution) {
  const Vector3 clipHand = ClipHand();
  const Vector3 s = shoulder->Position();
  // Thirty passes cycle through the seven goals, so any rotation carried over from one pass to the
  // next would add up.
  for (int i = 0; i < 30; ++i) Reach(s + kReachable[static_cast<size_t>(i) % kReachable.size()], 1);
  // The goal's place doesn't matter at weight 0; this pass should show the bare clip pose.
  Reach(s, 0);
  EXPECT_LT(glm::length(hand->Position() - clipHand), 1e-5f);
}

TEST_F(ArmFixture, IKHandlersSetGoalsDuringThePass) {
  const Vector3 ball = shoulder->Position() + Vector3{0.3f, 0.2f, 0.1f};
  std::vector<int> layers;
  // The handler sets both goal and weight inside the pass, and the hand must reach the ball
  // without any earlier call to Reach.
  Subscription ik = animator->OnIK([&](int layer) {
    layers.push_back(layer);
    animator->SetIKPosition(AvatarIKGoal::RightHand, ball);
    animator->SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
  });
  tp.RunFrames(2);
  EXPECT_EQ(layers, (std::vector<int>{0, 0})) << "once a pass, for the layer that asks for goals";
  EXPECT_LT(glm::length(hand->Position() - ball), kMillimetre);
}

TEST_F(ArmFixture, RotationGoalTurnsTheHand) {
  const Quaternion palmDown = Math::Euler(90, 0, 0);
  // Rotation has its own weight, apart from position. Both are set before Reach because Reach runs
  // the pass. The result is compared in world space, which differs from the hand's local rotation
  // under the turned keeper.
  animator->SetIKRotation(AvatarIKGoal::RightHand, palmDown);
  animator->SetIKRotationWeight(AvatarIKGoal::RightHand, 1);
  Reach(shoulder->Position() + Vector3{0.3f, 0, 0.2f}, 1);
  EXPECT_LT(Math::Angle(hand->Rotation(), palmDown), 0.01f);
}

// The solver on its own: a straight arm (no bend plane) and a hint for the elbow.
TEST(TwoBoneIK, StraightArmReachesAndTheHintPicksTheElbowSide) {
  Testing::TestPlayer tp;
  tp->scenes().Register(0, "Start", [](Player&) {});
  tp.Boot();
  for (float hintY : {1.0f, -1.0f}) {
    // A new arm for each hint, so both rounds start straight. The root stays at the origin, which
    // lets the checks below use positions as offsets from the shoulder.
    GameObject& root = tp->CreateObject("arm");
    Transform& upper = root.transform();
    Transform& middle = root.CreateChild("elbow").transform();
    middle.SetLocalPosition({kUpper, 0, 0});
    Transform& end = middle.gameObject().CreateChild("hand").transform();
    end.SetLocalPosition({kForearm, 0, 0});

    // About 0.36 m away, well inside the reach, so the elbow has to bend.
    const Vector3 goal{0.35f, 0, 0.1f};
    const Vector3 hint{0.2f, hintY, 0};
    const TwoBoneIKResult result = SolveTwoBoneIK(upper, middle, end, goal, hint);
    EXPECT_TRUE(result.solved);
    EXPECT_TRUE(result.reached);
    EXPECT_LT(glm::length(end.Position() - goal), kMillimetre);
    // The elbow's offset from the shoulder-goal line points to the hint's side.
    const Vector3 line = glm::normalize(goal);
    const Vector3 e = middle.Position();
    // Removes the part of the elbow's position that lies along the line, leaving the sideways
    // offset, here about 0.2 m.
    const Vector3 off = e - line * glm::dot(e, line);
    // Multiplying by the hint's sign makes one check serve both sides: the product is positive
    // when the elbow is on the hint's side.
    EXPECT_GT(off.y * hintY, 0.05f) << "hint y " << hintY;

    const TwoBoneIKResult far = SolveTwoBoneIK(upper, middle, end, {3, 0, 0});
    // The two flags differ: an out-of-range goal still counts as solved, with the arm stretched,
    // but not as reached.
    EXPECT_TRUE(far.solved);
    EXPECT_FALSE(far.reached);
    EXPECT_LT(glm::length(end.Position() - Vector3{kUpper + kForearm, 0, 0}), kMillimetre);
  }
}

}  // namespace
