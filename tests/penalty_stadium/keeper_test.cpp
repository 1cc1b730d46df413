// The keeper's body and state machine: the states and parameters the keeper logic looks
// up, a dive that visibly leaves the ground and throws the near hand high and wide (or
// low and wide), a catch in front, side steps by "move", the idle end event, hands that
// reach a target through their limb chains, and colliders that move with the pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "stadium_fixture.h"

using namespace Terrace;
using namespace Penalty;
using Penalty::Testing::StadiumFixture;

namespace {

class KeeperTest : public StadiumFixture {
 protected:
  Animator& animator() { return *stadium.keeperParts.animator.Get(); }
  Vector3 LeftPalm() { return stadium.keeperParts.leftPalm->transform().Position(); }
  Vector3 RightPalm() { return stadium.keeperParts.rightPalm->transform().Position(); }
  float LowestFoot() {
    float y = 1e9f;
    for (const char* path : {"Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot", "Hips/RightUpperLeg/RightLowerLeg/RightFoot"})
      y = std::min(y, stadium.keeper->transform().Find(path)->Position().y);
    return y;
  }
  // Poses the keeper in `state` at `seconds` into it.
  void Pose(const char* state, float seconds) {
    animator().Play(state, 0, 0);
    animator().Advance(0);
    for (float t = 0; t < seconds - 1e-4f; t += 0.05f) animator().Advance(std::min(0.05f, seconds - t));
  }
};

}  // namespace

TEST_F(KeeperTest, TheControllerHasTheStatesAndParametersTheKeeperLogicLooksUp) {
  const AnimatorController* c = animator().Controller();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->Validate().empty());
  for (const char* state : {"idle", "move left", "move right", "save", "save center"})
    EXPECT_NE(c->FindState(state), nullptr) << state;
  for (const char* name : {"direction", "distance", "height"}) {
    ASSERT_NE(c->FindParameter(name), nullptr) << name;
    EXPECT_EQ(c->FindParameter(name)->type, AnimatorParameterType::Float);
  }
  ASSERT_NE(c->FindParameter("move"), nullptr);
  EXPECT_EQ(c->FindParameter("move")->type, AnimatorParameterType::Int);
  EXPECT_EQ(animator().updateMode, AnimatorUpdateMode::AnimatePhysics);
  EXPECT_TRUE(animator().GetCurrentAnimatorStateInfo(0).IsName("idle"));

  animator().Play("save", 0, 0);
  EXPECT_NEAR(animator().GetCurrentAnimatorStateInfo(0).length, KeeperAnim::kSaveLength, 1e-4f);
  animator().Play("save center", 0, 0);
  EXPECT_NEAR(animator().GetCurrentAnimatorStateInfo(0).length, KeeperAnim::kSaveCenterLength, 1e-4f);
}

// The keeper faces the shooter (world -z), so its left hand is on world +x: "direction"
// 1 dives that way, 0 the other way, each led by the hand on that side.
TEST_F(KeeperTest, SaveDivesLeaveTheGroundAndThrowTheNearHandWideHighOrLow) {
  Pose("idle", 0.5f);
  const Vector3 idleLeft = LeftPalm(), idleRight = RightPalm();
  const float idleHips = stadium.keeperParts.hips->transform().Position().y;
  EXPECT_LT(LowestFoot(), 0.1f) << "standing on the ground (ankles 6 cm up)";
  ASSERT_GT(idleLeft.x, idleRight.x) << "facing the shooter, the left hand is on +x";

  struct Dive {
    const char* what;
    float direction, height;
    bool leftHandLeads;
    float minRise, maxHandY;  // the leading hand's rise above idle, and the highest it may be
  };
  const Dive dives[] = {
      {"left high", 1, 1, true, 0.6f, 3.0f},
      {"right high", 0, 1, false, 0.6f, 3.0f},
      {"left low", 1, 0, true, -0.9f, 0.6f},
      {"right low", 0, 0, false, -0.9f, 0.6f},
  };
  for (const Dive& d : dives) {
    SCOPED_TRACE(d.what);
    animator().SetFloat("direction", d.direction);
    animator().SetFloat("height", d.height);
    Pose("save", KeeperAnim::kSaveLength - 0.01f);  // the full stretch, where the ball is met
    const Vector3 hand = d.leftHandLeads ? LeftPalm() : RightPalm();
    const Vector3 idle = d.leftHandLeads ? idleLeft : idleRight;
    const float side = d.direction > 0.5f ? 1.0f : -1.0f;
    EXPECT_GT((hand.x - idle.x) * side, 1.0f) << "the hand goes well out to the dive's side";
    EXPECT_NEAR(std::abs(hand.x - stadium.keeper->transform().Position().x), KeeperAnim::kDiveReach, 0.15f)
        << "the reach the keeper logic measures the sideways travel with";
    EXPECT_GT(hand.y - idle.y, d.minRise);
    EXPECT_LT(hand.y, d.maxHandY);
    if (d.height > 0.5f) {
      EXPECT_GT(LowestFoot(), 0.25f) << "in the air at the height of the dive";
      EXPECT_GT(hand.y, 1.8f) << "reaching for the top corner";
    } else {
      EXPECT_LT(stadium.keeperParts.hips->transform().Position().y, idleHips - 0.2f) << "a low dive goes down";
    }
    // Nothing goes into the ground on the way down (a glove resting on it is 5 cm up).
    const float whole = KeeperAnim::kSaveLength + KeeperAnim::kFallLength;
    for (float t = 0; t <= whole + 0.2f; t += 0.05f) {
      Pose("save", t);
      for (const Vector3& p : {LeftPalm(), RightPalm(), stadium.keeperParts.head->transform().Position()})
        EXPECT_GT(p.y, 0.02f) << "at " << t << " s";
    }
    // Then it lands on its side and stays down.
    Pose("save", whole + 0.3f);
    EXPECT_TRUE(animator().GetCurrentAnimatorStateInfo(0).IsName("landed"));
    EXPECT_LT(stadium.keeperParts.hips->transform().Position().y, 0.45f);
  }
}

TEST_F(KeeperTest, SaveCenterCatchesInFrontOfTheChest) {
  Pose("idle", 0.5f);
  const Vector3 idleLeft = LeftPalm();
  Pose("save center", 0.35f);
  for (const Vector3& hand : {LeftPalm(), RightPalm()}) {
    EXPECT_LT(hand.z, idleLeft.z - 0.15f) << "out towards the ball";
    EXPECT_GT(hand.y, 0.9f);
    EXPECT_LT(hand.y, 1.6f);
    EXPECT_LT(std::abs(hand.x), 0.35f) << "in front of the body";
  }
}

TEST_F(KeeperTest, MoveStepsSidewaysAndBackToIdle) {
  struct Step {
    int move;
    const char* state;
  };
  for (const Step s : {Step{-1, "move left"}, Step{1, "move right"}, Step{0, "idle"}, Step{1, "move right"},
                       Step{-1, "move left"}, Step{0, "idle"}}) {
    animator().SetInteger("move", s.move);
    for (int i = 0; i < 10; ++i) animator().Advance(0.05f);
    EXPECT_TRUE(animator().GetCurrentAnimatorStateInfo(0).IsName(s.state)) << s.move;
  }
  // Named from the keeper's own side: facing the shooter, its left is world +x.
  const float root = stadium.keeper->transform().Position().x;
  animator().SetInteger("move", -1);
  Pose("move left", KeeperAnim::kStepLength / 2);
  EXPECT_GT(stadium.keeperParts.hips->transform().Position().x - root, 0.04f);
  animator().SetInteger("move", 1);
  Pose("move right", KeeperAnim::kStepLength / 2);
  EXPECT_LT(stadium.keeperParts.hips->transform().Position().x - root, -0.04f);
}

TEST(KeeperIdle, TheIdleEndEventFiresOncePerEntryOrEveryLoop) {
  struct Case {
    IdleEnd end;
    int expected;  // events in 13 s of idle (a 6 s clip)
  };
  for (const Case c : {Case{IdleEnd::Once, 1}, Case{IdleEnd::EveryLoop, 2}}) {
    Terrace::Testing::TestPlayer tp{0.05};
    tp->scenes().Register(0, "Keeper", [](Player&) {});
    tp.Boot();
    GameObject& keeper = tp->CreateObject("Keeper");
    KeeperHandles h = BuildKeeper(keeper, StadiumLook{});
    h.animator->SetController(MakeKeeperController("Keeper", c.end));
    int events = 0;
    Subscription s = h.animator->OnEvent(KeeperAnim::kIdleEndEvent, [&](const AnimationEvent&) { ++events; });
    h.animator->Play("idle", 0, 0);
    for (int i = 0; i < 130; ++i) h.animator->Advance(0.1f);
    EXPECT_EQ(events, c.expected);
    EXPECT_TRUE(h.animator->GetCurrentAnimatorStateInfo(0).IsName("idle"));
  }
}

TEST_F(KeeperTest, LimbChainsBringEachHandOntoAReachableTarget) {
  Pose("idle", 0.2f);
  const Transform& leftShoulder = *stadium.keeper->transform().Find("Hips/Spine/LeftUpperArm");
  const Transform& rightShoulder = *stadium.keeper->transform().Find("Hips/Spine/RightUpperArm");
  struct Reach {
    AvatarIKGoal goal;
    const Transform* shoulder;
    Vector3 offset;  // from the shoulder, world metres
    bool left;
  };
  const Reach reaches[] = {
      {AvatarIKGoal::LeftHand, &leftShoulder, {0.35f, 0.4f, -0.3f}, true},
      {AvatarIKGoal::LeftHand, &leftShoulder, {0.5f, -0.3f, -0.2f}, true},
      {AvatarIKGoal::RightHand, &rightShoulder, {-0.4f, 0.45f, -0.2f}, false},
      {AvatarIKGoal::RightHand, &rightShoulder, {-0.1f, -0.2f, -0.55f}, false},
  };
  for (const Reach& r : reaches) {
    const Vector3 target = r.shoulder->Position() + r.offset;
    animator().SetIKPosition(r.goal, target);
    animator().SetIKPositionWeight(r.goal, 1);
    animator().Advance(0.01f);
    const Vector3 hand = r.left ? LeftPalm() : RightPalm();
    EXPECT_LT(glm::length(hand - target), 0.03f) << "target " << target.x << "," << target.y << "," << target.z;
    animator().SetIKPositionWeight(r.goal, 0);
  }
}

TEST_F(KeeperTest, GloveCollidersFollowTheDive) {
  animator().SetFloat("direction", 1);
  animator().SetFloat("height", 1);
  Pose("save", 0.5f);
  world->SyncTransforms();
  const Vector3 palm = LeftPalm();
  const auto hit = world->Raycast(Ray{palm - Vector3{0, 0, 1}, {0, 0, 1}}, 2);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject(), stadium.keeperParts.leftPalm.Get()) << "the glove is where the hand is drawn";
  EXPECT_EQ(hit->rigidbody, stadium.keeper->GetComponent<Rigidbody>());
  EXPECT_TRUE(hit->rigidbody->isKinematic);
}
