// The keeper in the real scene: its stand on the bisector, the state machine's parameters
// at their limits, the dive's timing per level, no dive for a ball rolling back, the
// levels, the sideways travel and the crossing point.
#include <algorithm>
#include <cmath>

#include "penalty/stadium/keeper_model.h"
#include "penalty/stadium/stadium.h"
#include "tests/penalty_pitch/pitch_fixture.h"

namespace Terrace::Testing {
namespace {

using Penalty::GameLogic;

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

TEST_F(PenaltyPitch, TheKeeperStandsOnTheBisectorHalfAMetreInFrontOfTheLine) {
  StartPlaying();
  GoalKeeper& keeper = *GoalKeeper::share();
  const Vector3 L = Flat(GoalDetermine::share()->_poleLeft.Get()->transform().Position());
  const Vector3 R = Flat(GoalDetermine::share()->_poleRight.Get()->transform().Position());
  const Vector2 spots[] = {{0, -20}, {-9, -17}, {12, -20}, {-25, -17}, {3, -35}};
  for (Vector2 spot : spots) {
    SCOPED_TRACE(testing::Message() << spot.x << ", " << spot.y);
    Shooter().reset(spot.x, spot.y);
    keeper.reset();
    const Vector3 at = keeper.transform().Position();
    EXPECT_NEAR(at.z, -0.5f, 1e-4f);
    EXPECT_EQ(at.y, 0);
    // The keeper splits the angle between the posts as seen from the ball.
    const Vector3 B = Flat(BallPosition());
    const float toLeft = std::acos(glm::dot(glm::normalize(L - B), glm::normalize(at - B)));
    const float toRight = std::acos(glm::dot(glm::normalize(R - B), glm::normalize(at - B)));
    EXPECT_NEAR(toLeft, toRight, 1e-3f);
    if (spot.x == 0) {
      EXPECT_NEAR(at.x, 0, 1e-4f);
    }
  }
  // After a reset the keeper stands idle and does not dive before the strike.
  EXPECT_TRUE(keeper._isJumped);
  EXPECT_TRUE(keeper._animator.Get()->GetCurrentAnimatorStateInfo(0).IsName("idle"));
}

TEST_F(PenaltyPitch, DirectionDistanceAndHeightAtTheirLimits) {
  StartPlaying();
  GoalKeeper& keeper = *GoalKeeper::share();
  Shooter().reset(0, -20);
  keeper.reset();
  Animator& animator = *keeper._animator.Get();
  Animator& clone = *keeper._animatorSave.Get();
  GameObject& target = *keeper._ballTarget.Get();
  struct Case {
    float dx, y;
    float direction, distance, height;
  };
  const Case cases[] = {
      {0, 1.05f, 0.5f, 0, 0.5f},    {0.2f, 0.8f, 0.75f, 0, 1.0f / 3},  {-0.4f, 0.3f, 0, 0, 0},
      {2.4f, 1.8f, 1, 1, 1},        {-3.5f, 2.6f, 0, 1, 1},        {1.4f, 0.1f, 1, 0.5f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.y);
    target.transform().SetPosition({keeper.transform().Position().x + c.dx, c.y, -0.5f});
    keeper.evaluateTarget();
    keeper._updateDirection = true;
    keeper._isTouchedTheBall = 1;
    keeper.updateParamToAnimator();
    EXPECT_NEAR(keeper._direction, c.direction, 1e-4f);
    EXPECT_NEAR(keeper._distance, c.distance, 1e-4f);
    EXPECT_NEAR(keeper._height, c.height, 1e-4f);
    for (Animator* a : {&animator, &clone}) {
      EXPECT_NEAR(a->GetFloat("direction"), c.direction, 1e-4f);
      EXPECT_NEAR(a->GetFloat("distance"), c.distance, 1e-4f);
      EXPECT_NEAR(a->GetFloat("height"), c.height, 1e-4f);
    }
  }
  // Once the ball has touched the keeper, "height" is no longer fed.
  keeper._isTouchedTheBall = 0;
  target.transform().SetPosition({0, 1.8f, -0.5f});
  keeper.evaluateTarget();
  keeper.updateParamToAnimator();
  EXPECT_NEAR(animator.GetFloat("height"), 0, 1e-4f);

  // A ball straight at the keeper is saved at the body, one to the side with a dive.
  target.transform().SetPosition({keeper.transform().Position().x + 0.1f, 1, -0.5f});
  keeper.evaluateTarget();
  keeper.doJump(0);
  EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("save center"));
  target.transform().SetPosition({keeper.transform().Position().x + 2, 1, -0.5f});
  keeper.evaluateTarget();
  keeper.doJump(0.25f);
  const auto dive = animator.GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(dive.IsName("save"));
  EXPECT_NEAR(dive.normalizedTime, 0.25f, 1e-4f);
}

TEST_F(PenaltyPitch, TheDiveIsTimedByLevelAndLowerLevelsDiveLater) {
  StartPlaying();
  GoalKeeper& keeper = *GoalKeeper::share();
  GoalKeeperLevel& levels = *GoalKeeperLevel::share();
  const float factors[] = {0.3f, 0.7f, 1.0f};
  std::vector<float> timeLeftAtDive;
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    Restart();
    levels.setLevel(level);
    EXPECT_EQ(keeper._delayFactor, factors[level]);
    Shooter().reset(-4, -20);
    keeper.reset();
    t->RunFrames(1);
    // A shot towards the right of the goal at 20 m/s.
    FireAt(BallPosition(), 2.5f, 1.2f, 20);
    ASSERT_TRUE(t->RunUntil([&] { return keeper._isJumped; }, 2));
    const float saveLength = keeper._animatorSave.Get()->GetCurrentAnimatorStateInfo(0).length;
    EXPECT_NEAR(saveLength, Penalty::KeeperAnim::kSaveLength, 1e-4f);
    EXPECT_NEAR(keeper._jumpDuration, saveLength * factors[level], 1e-4f);
    // The dive starts in the first physics step with the ball within the dive's time.
    EXPECT_LE(keeper._timeLeftForBallToReachEndPoint, keeper._jumpDuration + 1e-4f);
    EXPECT_GT(keeper._timeLeftForBallToReachEndPoint, keeper._jumpDuration - 0.02f);
    EXPECT_NEAR(keeper._startTime, (keeper._jumpDuration - keeper._timeLeftForBallToReachEndPoint) * 2, 1e-4f);
    EXPECT_TRUE(keeper.isShot || keeper._animator.Get()->GetCurrentAnimatorStateInfo(0).IsName("save"));
    timeLeftAtDive.push_back(keeper._timeLeftForBallToReachEndPoint);
    // The ball reaches the keeper's plane when the dive is that far through: the whole
    // dive (the full stretch) at level 2, less of it on the lower levels.
    ASSERT_TRUE(t->RunUntil([&] { return BallPosition().z >= Penalty::StadiumSize::kKeeperDepth; }, 2));
    const auto dive = keeper._animator.Get()->GetCurrentAnimatorStateInfo(0);
    if (level < 2 || dive.IsName("save")) {
      // The keeper's own dive runs at its level's speed, the timing at the clone's.
      EXPECT_TRUE(dive.IsName("save"));
      EXPECT_LE(dive.speed, 1.0f);
      EXPECT_NEAR(dive.normalizedTime, factors[level] * dive.speed, 0.08f);
    } else {
      EXPECT_TRUE(dive.IsName("fall"));
      EXPECT_LT(dive.normalizedTime, 0.08f);
    }
    GoalDetermine::share()->_goalCheck = false;
  }
  EXPECT_LT(timeLeftAtDive[0], timeLeftAtDive[1]);
  EXPECT_LT(timeLeftAtDive[1], timeLeftAtDive[2]);
}

// The idle clip ends after six seconds and its end resets the keeper; a fan who waits
// that long before shooting still meets a dive, whether the clip ends before the strike
// or while the ball flies.
TEST_F(PenaltyPitch, TheKeeperDivesHoweverLongTheFanWaits) {
  StartPlaying();
  Shot(true);  // the keeper stands from the second shot on
  GoalKeeper& keeper = *GoalKeeper::share();
  Animator& animator = *keeper._animator.Get();
  for (double wait : {1.0, 4.0, 5.6, 5.8, 7.0}) {
    SCOPED_TRACE(testing::Message() << "waited " << wait << " s");
    GoalKeeperLevel::share()->setLevel(2);
    Shooter().reset(0, -20);
    keeper.reset();
    GoalKeeperHorizontalFly::share()->reset();
    t->RunSeconds(wait);
    // 1.9 m beside the keeper at chest height, 1.1 s of flight.
    FireAt(BallPosition(), keeper.transform().Position().x + 1.9f, 1.2f, 18);
    bool dived = false;
    t->RunUntil([&] {
      const auto state = animator.GetCurrentAnimatorStateInfo(0);
      dived = dived || state.IsName("save") || state.IsName("fall");
      return BallPosition().z > 0.5f || !GoalDetermine::share()->_goalCheck;
    }, 3);
    EXPECT_TRUE(keeper._isJumped);
    EXPECT_TRUE(dived);
    AwaitVerdict();
    t->RunSeconds(1.6);  // the next shot is prepared
  }
}

TEST_F(PenaltyPitch, ABallRollingBackIsNotDivedFor) {
  StartPlaying();
  GoalKeeper& keeper = *GoalKeeper::share();
  Restart();
  GoalKeeperLevel::share()->setLevel(2);
  Fire({0, 0.11f, -6}, {0.5f, 0, -3});
  for (int i = 0; i < 20; ++i) {
    t->RunFrames(1);
    EXPECT_FALSE(keeper._isJumped);
  }
  EXPECT_TRUE(keeper._animator.Get()->GetCurrentAnimatorStateInfo(0).IsName("idle"));
}

TEST_F(PenaltyPitch, LevelsSetTheDiveReachAndTheStateMachinesAndRefuseAnUnknownLevel) {
  StartPlaying();
  GoalKeeperLevel& levels = *GoalKeeperLevel::share();
  GoalKeeper& keeper = *GoalKeeper::share();
  const float reach[] = {0.5f, 0.9f, 1.1f};
  std::vector<float> flyHeard;
  Subscription listen = GoalKeeperHorizontalFly::EventChangeFlyDistance().Subscribe([&](float d) { flyHeard.push_back(d); });
  for (int level = 0; level < 3; ++level) {
    levels.setLevel(level);
    EXPECT_EQ(GoalKeeperHorizontalFly::share()->_deltaDistance, reach[level]);
    EXPECT_EQ(flyHeard.back(), reach[level] * 0.25f);
    EXPECT_EQ(keeper._animator.Get()->Controller(), levels._animatorControllers[static_cast<size_t>(level)].get());
    EXPECT_EQ(keeper._animatorSave.Get()->Controller(), levels._animatorControllerClones[static_cast<size_t>(level)].get());
  }
  EXPECT_EQ(levels.getMaxLevel(), 13);
  levels.setLevel(14);
  EXPECT_TRUE(t->log().Contains("Level 14 excceed tha max level : 14"));
  EXPECT_EQ(levels._level, 2);
  // Manual control (13) remembers the level to go back to.
  GoalKeeperHorizontalFly::share()->SetIsAIControl(false);
  EXPECT_EQ(levels._level, 13);
  GoalKeeperHorizontalFly::share()->SetIsAIControl(true);
  EXPECT_EQ(levels._level, 2);
}

TEST_F(PenaltyPitch, TheSidewaysTravelAndTheDriftAfterLanding) {
  StartPlaying();
  GoalKeeper& keeper = *GoalKeeper::share();
  GoalKeeperHorizontalFly& fly = *GoalKeeperHorizontalFly::share();
  GoalKeeperClone& clone = *GoalKeeperClone::share();
  Shooter().reset(0, -20);
  keeper.reset();
  t->RunFrames(2);
  // The clone measures, every physics step, how far the dive reaches to either side.
  EXPECT_NEAR(clone.nearDistanceLeft, Penalty::KeeperAnim::kDiveReach, 1e-4f);
  EXPECT_NEAR(clone.nearDistanceRight, Penalty::KeeperAnim::kDiveReach, 1e-4f);

  fly._deltaDistance = 1;
  clone.nearDistanceLeft = clone.nearDistanceRight = 0.8f;
  keeper._direction = 1;
  struct Case {
    float dx;
    float sign, deltaX;
    int move;
  };
  const Case cases[] = {
      {1.5f, 1, 0.7f, -1},   // beyond reach - 0.7 m: a step
      {0.9f, 1, 0.1f, 0},
      {-3, -1, 1.0f, 1},     // capped at the reach
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    keeper._ballTarget.Get()->transform().SetPosition({keeper.transform().Position().x + c.dx, 1, -0.5f});
    fly.calculateFlyingDistance();
    EXPECT_EQ(fly._sign, c.sign);
    EXPECT_NEAR(fly.deltaX, c.deltaX, 1e-4f);
    EXPECT_NEAR(fly.endX - fly.beginX, c.deltaX * c.sign, 1e-4f);
    EXPECT_NEAR(fly._postSaveMoveSpeed, 2 * c.deltaX, 1e-4f);
    EXPECT_EQ(keeper._animator.Get()->GetInteger("move"), c.move);
  }
  // After landing the keeper drifts on in the dive's direction for one second.
  fly._sign = 1;
  fly._postSaveMoveSpeed = 2;
  fly.justFinishSaving = true;
  fly._isShoot = false;
  const float before = keeper.transform().Position().x;
  t->RunSeconds(0.5);
  EXPECT_NEAR(keeper.transform().Position().x - before, 1.0f, 0.1f);
  EXPECT_TRUE(fly.justFinishSaving);
  t->RunSeconds(0.6);
  EXPECT_FALSE(fly.justFinishSaving);
  EXPECT_FALSE(fly._isShoot);
}

TEST_F(PenaltyPitch, TheHandsReachDuringTheDiveUntilTheBallIsTouched) {
  StartPlaying();
  GoalKeeper& keeper = *GoalKeeper::share();
  Animator& animator = *keeper._animator.Get();
  Shooter().reset(0, -20);
  keeper.reset();
  GameObject& target = *keeper._ballTarget.Get();
  target.transform().SetPosition({keeper.transform().Position().x - 1.5f, 1.2f, -0.5f});
  Shooter().transform().SetPosition({-1, 1, -2.5f});
  keeper.evaluateTarget();
  // Standing: no reach.
  EXPECT_EQ(keeper.GetHitWeight(keeper.unityFreeHitWeight), 0);
  keeper.doJump(0.5f);
  const float expected = keeper.unityFreeHitWeight.Evaluate(0.5f) * keeper.distanceWeight.Evaluate(2.0f);
  EXPECT_GT(expected, 0.5f);
  EXPECT_NEAR(keeper.GetHitWeight(keeper.unityFreeHitWeight), expected, 1e-4f);
  // The state machine's pass asks for the limb goals: both hands at the target, weighted by side.
  keeper.hitWeight = 0.4f;
  animator.Advance(0);
  EXPECT_NEAR(glm::length(animator.GetIKPosition(AvatarIKGoal::LeftHand) - target.transform().Position()), 0, 1e-4f);
  EXPECT_NEAR(animator.GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.4f * 2 * keeper._direction, 1e-4f);
  EXPECT_NEAR(animator.GetIKPositionWeight(AvatarIKGoal::RightHand), std::min(1.0f, 0.4f * 2 * (1 - keeper._direction)),
              1e-4f);
  // Too high to reach, or touched already: none.
  target.transform().SetPosition({-1.5f, 2.6f, -0.5f});
  EXPECT_EQ(keeper.GetHitWeight(keeper.unityFreeHitWeight), 0);
  target.transform().SetPosition({-1.5f, 1.2f, -0.5f});
  keeper._isTouchedTheBall = 0;
  EXPECT_EQ(keeper.GetHitWeight(keeper.unityFreeHitWeight), 0);
}

TEST_F(PenaltyPitch, ABallIntoTheKeepersGlovesIsACatch) {
  StartPlaying();
  Shot(true);  // the keeper stands from the second shot on
  GoalKeeper& keeper = *GoalKeeper::share();
  ASSERT_TRUE(GameLogic::share()->currentGameDifficulty._showGK);
  int catches = 0;
  Subscription listen = GoalKeeper::EventBallHitGK().Subscribe([&] { ++catches; });
  std::vector<Penalty::Sounds> played;
  Subscription sounds = Penalty::SoundManager::share()->EffectPlayed.Subscribe([&](Penalty::Sounds s) { played.push_back(s); });
  // Straight at the keeper's chest from 12 m: it saves at the body.
  const Vector3 chest = keeper.transform().Position() + Vector3{0, 1.1f, 0};
  FireAt(chest - Vector3{0, 0, 12}, chest.x, chest.y, 20);
  auto verdict = AwaitVerdict();
  ASSERT_TRUE(verdict);
  EXPECT_FALSE(verdict->first);
  EXPECT_EQ(keeper._isTouchedTheBall, 0);
  EXPECT_GE(catches, 1);  // one per touch (a glove, then the body)
  EXPECT_NE(std::find(played.begin(), played.end(), Penalty::Sounds::GoalKeeper_Catch), played.end());
}

// Shots from the spot at 18 m/s: level 2 gets a glove to balls near it on either side, the
// top level (12) to balls further out, the lowest level dives too late for them, and balls
// into the corners beat the keeper (the top corner even at the top level).
TEST_F(PenaltyPitch, TheKeeperSavesWithinItsReachAndTheCornersBeatIt) {
  StartPlaying();
  Shot(true);  // the keeper stands from the second shot on
  GoalKeeper& keeper = *GoalKeeper::share();
  struct Case {
    int level;
    float x, y;
    bool goal;
  };
  const Case cases[] = {
      {2, 1.5f, 1.2f, false}, {2, -2.2f, 0.5f, false}, {12, 2.6f, 1.6f, false}, {1, -1.2f, 1.0f, false},
      {0, 2.2f, 1.0f, true},  {0, -3.0f, 0.4f, true},  {1, 3.5f, 0.3f, true},  {2, 2.6f, 1.6f, true},
      {12, -3.4f, 2.1f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " at " << c.x << ", " << c.y);
    GoalKeeperLevel::share()->setLevel(c.level);
    Shooter().reset(0, -11);
    keeper.reset();
    GoalKeeperHorizontalFly::share()->reset();
    t->RunFrames(2);
    int touches = 0;
    Subscription touch = GoalKeeper::EventBallHitGK().Subscribe([&] { ++touches; });
    FireAt(BallPosition(), c.x, c.y, 18);
    auto verdict = AwaitVerdict();
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->first, c.goal);
    EXPECT_EQ(touches > 0, !c.goal);
    t->RunSeconds(1.6);  // the next shot is prepared
  }
}

// Real shots from 20 m: from the strike on, the marker stands where the ball will cross
// the keeper's plane, not where its line of flight points (metres too high for a lob).
TEST_F(PenaltyPitch, ThePredictedCrossingIsWhereTheBallCrosses) {
  StartPlaying();
  Shot(true);
  GameObject& marker = *BallTarget::share()->_ballTarget.Get();
  const Vector2 crossings[] = {{1.5f, 0.4f}, {-2.5f, 1.2f}, {3.0f, 2.2f}, {0.3f, 1.8f}};
  for (Vector2 c : crossings) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    Shooter().reset(4, -20);
    GameLogic::share()->ToggleGoalKeeper(false);  // nothing in the ball's way
    t->RunFrames(2);
    FireAt(BallPosition(), c.x, c.y, 18);
    Shooter()._isShoot = true;  // struck: the shooter holds the forward speed
    t->RunFrames(3);
    const Vector3 early = marker.transform().Position();
    Vector3 crossed{0, 0, 0};
    ASSERT_TRUE(t->RunUntil([&] {
      crossed = BallPosition();
      return crossed.z >= Penalty::StadiumSize::kKeeperDepth;
    }, 3));
    // The ball meets the keeper's plane within a frame's travel of the early prediction.
    EXPECT_NEAR(early.x, crossed.x, 0.15f);
    EXPECT_NEAR(early.y, crossed.y, 0.15f);
    AwaitVerdict();
    t->RunSeconds(1.6);
  }
}

TEST_F(PenaltyPitch, TheCrossingPointFollowsTheBallsFlightUnderGravity) {
  StartPlaying();
  BallTarget& target = *BallTarget::share();
  GameObject& marker = *target._ballTarget.Get();
  EXPECT_NEAR(target._endPoint.Get()->transform().Up().z, 1, 1e-5f);
  const float g = 9.81f;
  const float k = Ball().drag;
  // Where gravity and the ball's drag take it in one second (the cases fly 10 m at 10 m/s).
  auto fall = [&](float vy) { return vy * (1 - std::exp(-k)) / k - g / k * (1 - (1 - std::exp(-k)) / k); };
  auto side = [&](float vx) { return vx * (1 - std::exp(-k)) / k; };
  struct Case {
    Vector3 from, velocity, expected;
  };
  const Case cases[] = {
      {{0, 2.5f, -10.5f}, {1, 5, 10}, {side(1), 2.5f + fall(5), -0.5f}},
      {{0, 0.2f, -10.5f}, {12, 6, 10}, {5, 0.2f + fall(6), -0.5f}},  // clamped to 5 m aside
      {{0, 1, -10.5f}, {0, 9, 10}, {0, 3, -0.5f}},                   // and to 3 m high
      {{0, 0.2f, -10.5f}, {0, 1, 10}, {0, 0, -0.5f}},                // down before the line: low
      {{-2, 1, -10.5f}, {1, 0, 0}, {-2, 1, -0.5f}},                  // along the plane
      {{0, 1, -10.5f}, {0, 0, 0.01f}, {0, 0, 0}},                    // at rest: the origin
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.velocity.x << ", " << c.velocity.y << ", " << c.velocity.z);
    Shooter().transform().SetPosition(c.from);
    Ball().SetVelocity(c.velocity);
    target.Predict();
    const Vector3 at = marker.transform().Position();
    EXPECT_NEAR(at.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(at.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(at.z, c.expected.z, 1e-3f);
  }
  // It predicts only between the strike and the verdict.
  EXPECT_FALSE(target._isShoot);
  Shoot::EventShoot().Raise();
  EXPECT_TRUE(target._isShoot);
  GoalDetermine::AnnounceVerdict(false, Area::None);
  EXPECT_FALSE(target._isShoot);
}

}  // namespace
}  // namespace Terrace::Testing
