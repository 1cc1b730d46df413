// The shooting kit alone in a scene (ground, camera, the ball with its shooter, the goal
// judge, the auto-reset and, for one case, a defender), nothing of the game around it: a
// swipe on the ball is heard as its events, from the first turn being due to the next shot
// being due after the verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/shoot.h"
#include "penalty/kit/shot_auto_reset.h"
#include "penalty/kit/wall_collission.h"
#include "tests/support/test_player.h"

namespace Terrace::Testing {
namespace {

class PenaltyKitAlone : public testing::Test {
 protected:
  TestPlayer tp{1.0 / 60};
  Weak<ShootAI> shooter;
  Weak<Camera> camera;
  std::optional<Vector3> defenderAt;  // a defender of the wall stands here when set

  // What the kit said, in order.
  std::vector<std::string> heard;
  std::vector<std::pair<bool, Area>> verdicts;
  Subscription firstTurn_, swipe_, strike_, verdict_, nextShot_, wall_;

  void Boot() {
    firstTurn_ = Shoot::EventFirstTurnDue().Subscribe([this] {
      heard.push_back("first turn due");
      // As the game does: the ball on its spot, touch on.
      shooter->reset(0, -11);
      shooter->enableTouch();
    });
    swipe_ = Shoot::EventSwipeBegin().Subscribe([this] { heard.push_back("swipe"); });
    strike_ = Shoot::EventShoot().Subscribe([this] { heard.push_back("strike"); });
    verdict_ = GoalDetermine::EventFinishShoot().Subscribe([this](bool goal, Area area) {
      heard.push_back("verdict");
      verdicts.emplace_back(goal, area);
    });
    nextShot_ = ShotAutoReset::EventNextShotDue().Subscribe([this] { heard.push_back("next shot due"); });
    wall_ = WallCollission::EventBallHit().Subscribe([this] { heard.push_back("wall hit"); });

    tp->screen() = {540, 960, 240};
    InstallPhysics(tp.player());
    tp->scenes().Register(0, "Kit", [this](Player& p) {
      GameObject& ground = p.CreateObject("Ground");
      auto& floor = ground.AddComponent<BoxCollider>();
      floor.size = {100, 1, 100};
      floor.center = {0, -0.5f, 0};

      GameObject& eye = p.CreateObject("Camera");
      eye.tag = "MainCamera";
      eye.transform().SetPosition({0, 1.7f, -16});
      eye.transform().SetEulerAngles({6, 0, 0});
      Camera& cam = eye.AddComponent<Camera>();
      cam.fieldOfView = 43;
      camera = &cam;

      GameObject& parent = p.CreateObject("BallParent");
      GameObject& ball = parent.CreateChild("Ball");
      ball.tag = "Ball";
      ball.AddComponent<SphereCollider>().radius = 0.11f;
      ball.AddComponent<Rigidbody>().mass = 0.43f;
      shooter = &ball.AddComponent<ShootAI>();

      GameObject& kit = p.CreateObject("ShootingKit");
      kit.AddComponent<ShotAutoReset>();
      GoalDetermine& judge = kit.CreateChild("GoalDetermine").AddComponent<GoalDetermine>();
      SetUpGoalMarkers(judge);
      judge._ball = &ball;

      if (defenderAt) {
        GameObject& defender = p.CreateObject("Defender");
        defender.tag = "Wall";
        defender.transform().SetPosition(*defenderAt);
        auto& body = defender.AddComponent<BoxCollider>();
        body.size = {2, 2, 0.5f};
        body.center = {0, 1, 0};
        defender.AddComponent<WallCollission>();
      }
    });
    tp.Boot();
    tp.RunSeconds(0.5);  // the ball settles on its spot
  }

  Vector2 OnScreen(Vector3 world) {
    const Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  // The swipe from the ball to the middle of the goal line.
  void SwipeAtTheGoal() { tp.Swipe(OnScreen(shooter->transform().Position()), OnScreen({0, 0, 1}), 0.2); }
};

TEST_F(PenaltyKitAlone, AShotIsHeardFromTheFirstTurnToTheNextShotDue) {
  Boot();
  ASSERT_EQ(heard, std::vector<std::string>{"first turn due"});
  EXPECT_FLOAT_EQ(shooter->BallPositionZ(), -11);

  SwipeAtTheGoal();
  ASSERT_EQ(heard, (std::vector<std::string>{"first turn due", "swipe", "strike"}));
  tp.RunUntil([&] { return !verdicts.empty(); }, 3);
  ASSERT_EQ(verdicts.size(), 1u);
  EXPECT_TRUE(verdicts[0].first);
  EXPECT_EQ(verdicts[0].second, Area::Normal);

  // The next shot is due the auto-reset's 1.5 s after the verdict, once.
  tp.RunSeconds(1.4);
  EXPECT_EQ(heard.back(), "verdict");
  tp.RunSeconds(0.2);
  EXPECT_EQ(heard, (std::vector<std::string>{"first turn due", "swipe", "strike", "verdict", "next shot due"}));
  tp.RunSeconds(2);
  EXPECT_EQ(heard.size(), 5u);
}

TEST_F(PenaltyKitAlone, ATouchWithTouchOffIsNotHeard) {
  Boot();
  shooter->disableTouch();
  tp.RunFrames(1);
  SwipeAtTheGoal();
  EXPECT_EQ(heard, std::vector<std::string>{"first turn due"});
  EXPECT_FALSE(shooter->_isShoot);
}

TEST_F(PenaltyKitAlone, ABallIntoADefenderIsHeardOnceAndMissesTheGoal) {
  defenderAt = Vector3{0, 0, -5};
  Boot();
  SwipeAtTheGoal();
  ASSERT_EQ(heard, (std::vector<std::string>{"first turn due", "swipe", "strike"}));
  tp.RunUntil([&] { return !verdicts.empty(); }, 4);
  ASSERT_EQ(verdicts.size(), 1u);
  EXPECT_FALSE(verdicts[0].first);
  EXPECT_EQ(verdicts[0].second, Area::None);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "wall hit"), 1);
  EXPECT_EQ(heard.back(), "verdict");
}

}  // namespace
}  // namespace Terrace::Testing
