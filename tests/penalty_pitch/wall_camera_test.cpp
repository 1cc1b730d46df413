// The free-kick wall by the ball's angle, the camera rig's placements and strike move,
// and slow motion's modes, in the real scene.
#include <cmath>

#include "penalty/kit/smooth_look_at.h"
#include "tests/penalty_pitch/pitch_fixture.h"

namespace Terrace::Testing {
namespace {

int Standing(const Wall& wall) {
  int n = 0;
  for (auto& body : wall._bodiesEditor)
    if (body.Get() && body.Get()->ActiveSelf()) ++n;
  for (auto& body : wall._bodies)
    if (body.Get() && body.Get()->ActiveSelf()) ++n;
  return n;
}

TEST_F(PenaltyPitch, TheWallHasFewerDefendersTheWiderTheAngle) {
  StartPlaying();
  Wall& wall = *Wall::share();
  ASSERT_EQ(wall._bodiesEditor.size() + wall._bodies.size(), 6u);
  struct Case {
    float angle;  // degrees; > 0 from the -x side
    int defenders;
  };
  const Case cases[] = {{0, 6}, {9.9f, 6}, {10.1f, 5}, {-15, 5}, {25, 4}, {-35, 3}, {39.9f, 3}, {45, 2}, {-60, 2}};
  wall.SetIsWall(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    const float a = c.angle * Math::Deg2Rad;
    const Vector3 ball{-20 * std::sin(a), 0, -20 * std::cos(a)};
    EXPECT_NEAR(Wall::AngleOf(ball), c.angle, 1e-3f);
    wall.setWall(ball);
    ASSERT_EQ(static_cast<int>(wall._bodies.size()), c.defenders);
    EXPECT_EQ(Standing(wall), c.defenders);
    // 11 m in front of the ball, from half a metre outside the line to the near post,
    // half a metre apart towards the goal's centre.
    const GameObject& pole = *(c.angle > 0 ? wall._poleLeft : wall._poleRight).Get();
    const Vector3 post = pole.transform().Position();
    const float k = 11 / (post.z - ball.z);
    const float lineX = ball.x + (post.x - ball.x) * k;
    const float s = c.angle >= 0 ? 0.5f : -0.5f;
    for (size_t i = 0; i < wall._bodies.size(); ++i) {
      const Vector3 at = wall._bodies[i].Get()->transform().Position();
      EXPECT_NEAR(at.z, ball.z + 11, 1e-3f);
      EXPECT_NEAR(at.x, lineX - s + s * static_cast<float>(i), 1e-3f);
      EXPECT_EQ(at.y, 0);
    }
  }
  // Off: nobody stands, from the pool or the wall.
  wall.SetIsWall(false);
  EXPECT_EQ(Standing(wall), 0);
  wall.setWall({0, 0, -20});
  EXPECT_EQ(Standing(wall), 0);
}

TEST_F(PenaltyPitch, TheGameStandsTheWallFromTheSixthShotOn) {
  StartPlaying();
  for (int shot = 0; shot < 6; ++shot) {
    SCOPED_TRACE(shot);
    EXPECT_EQ(Standing(*Wall::share()) > 0, shot >= 5);
    if (shot >= 5) {
      const Vector3 spot{Shooter().BallPositionX(), 0, Shooter().BallPositionZ()};
      EXPECT_EQ(Standing(*Wall::share()), Wall::DefenderCount(Wall::AngleOf(spot)));
    }
    Shot(true);
  }
}

TEST_F(PenaltyPitch, TheCameraStandsBehindTheBallOnItsLineToTheGoal) {
  StartPlaying();
  CameraManager& rig = *CameraManager::share();
  Transform& main = rig._cameraMain.Get()->transform();
  struct Case {
    float x, z;
  };
  for (const Case c : {Case{0, -20}, Case{-9, -17}, Case{14, -25}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
    Shooter().reset(c.x, c.z);
    rig.reset();
    const float a = std::atan2(-c.x, -c.z);
    const Vector3 expected{c.x - 5 * std::sin(a), 1.7f, c.z - 5 * std::cos(a)};
    EXPECT_NEAR(glm::length(main.Position() - expected), 0, 1e-3f);
    const Vector3 euler = main.EulerAngles();
    EXPECT_NEAR(euler.x, 6, 1e-2f);
    EXPECT_NEAR(Math::DeltaAngle(euler.y, a * Math::Rad2Deg), 0, 1e-2f);
    EXPECT_NEAR(euler.z, 0, 1e-2f);
    // The reverse camera 10 m beyond the goal's centre on the same line, looking at the ball.
    Transform& back = rig._cameraBack.Get()->transform();
    EXPECT_NEAR(glm::length(back.Position() - Vector3{10 * std::sin(a), 1, 10 * std::cos(a)}), 0, 1e-3f);
    EXPECT_NEAR(glm::dot(back.Forward(), glm::normalize(BallPosition() - back.Position())), 1, 1e-4f);
  }
  // The two placements named for the game: (0, 0, -20) and (-9, 0, -17).
  Shooter().reset(0, -20);
  rig.reset();
  EXPECT_NEAR(glm::length(main.Position() - Vector3{0, 1.7f, -25}), 0, 1e-4f);
  EXPECT_NEAR(main.Forward().x, 0, 1e-5f);
  EXPECT_GT(main.Forward().z, 0.99f);
  EXPECT_NEAR(glm::length(rig._cameraBack.Get()->transform().Position() - Vector3{0, 1, 10}), 0, 1e-4f);
  Shooter().reset(-9, -17);
  rig.reset();
  EXPECT_NEAR(main.EulerAngles().y, std::atan2(9.0f, 17.0f) * Math::Rad2Deg, 1e-2f);
  EXPECT_NEAR(std::atan2(9.0f, 17.0f) * Math::Rad2Deg, 27.9f, 0.05f);
}

TEST_F(PenaltyPitch, TheFieldOfViewFollowsTheScreensShapeAtTheNextReset) {
  StartPlaying();
  CameraManager& rig = *CameraManager::share();
  EXPECT_TRUE(rig.isPortrait);
  EXPECT_EQ(rig.MainCamera()->fieldOfView, 43);
  int resets = 0;
  Subscription listen = CameraManager::EventReset().Subscribe([&] { ++resets; });
  t->player().screen() = {960, 540, 240};
  t->RunFrames(1);  // the shooter sees the new height and resets the rig
  EXPECT_EQ(resets, 1);
  EXPECT_FALSE(rig.isPortrait);
  EXPECT_EQ(rig.MainCamera()->fieldOfView, 30);
  EXPECT_NEAR(Shooter().minDistance, 540 * 100 / 960.0f, 1e-4f);
  EXPECT_NEAR(Shooter().factorUp, 16.32f / 540, 1e-6f);
  EXPECT_NEAR(Shooter().factorLeftRight, 15.04f / 960, 1e-6f);
  t->RunFrames(3);
  EXPECT_EQ(resets, 1);
}

TEST_F(PenaltyPitch, OnTheStrikeTheCameraRisesAndClosesInOnceOverThreeSeconds) {
  StartPlaying();
  CameraManager& rig = *CameraManager::share();
  GameObject& main = *rig._cameraMain.Get();
  Shooter().reset(-9, -17);
  rig.reset();
  const Vector3 ball = BallPosition();
  const Vector3 end{0.8f * ball.x, 5, 0.8f * ball.z};
  Shoot::EventShoot().Raise();
  GoalDetermine::share()->_goalCheck = false;  // the ball stays put; no verdict
  EXPECT_EQ(main.GetComponent<SmoothLookAt>()->target.Get(), &Shooter().gameObject());
  t->RunSeconds(1.5);
  const float half = glm::length(main.transform().Position() - end);
  EXPECT_GT(half, 1);
  Shoot::EventShoot().Raise();  // a second strike does not restart the move
  GoalDetermine::share()->_goalCheck = false;
  t->RunSeconds(1.6);
  EXPECT_NEAR(glm::length(main.transform().Position() - end), 0, 1e-3f);
  // The look-at has turned the camera towards the ball.
  const Vector3 toBall = glm::normalize(BallPosition() - main.transform().Position());
  EXPECT_GT(glm::dot(main.transform().Forward(), toBall), 0.99f);
  // The next reset puts it back behind the ball and lets go of the ball.
  rig.reset();
  EXPECT_FALSE(main.GetComponent<SmoothLookAt>()->target.Get());
  EXPECT_NEAR(main.transform().Position().y, 1.7f, 1e-4f);
}

TEST_F(PenaltyPitch, SlowMotionModes) {
  StartPlaying();
  SlowMotion& slow = *SlowMotion::share();
  EXPECT_EQ(slow._mode, "Never");
  struct Case {
    const char* mode;
    int afterCount;
    std::vector<bool> slowed;  // for eight strikes
  };
  const Case cases[] = {
      {"Never", 4, {false, false, false, false, false, false, false, false}},
      {"Sometimes", 4, {false, false, false, true, false, false, false, true}},
      {"Sometimes", 2, {false, true, false, true, false, true, false, true}},
      {"Always", 4, {true, true, true, true, true, true, true, true}},
      {"Never", 0, {true, true, true, true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.afterCount);
    slow._mode = c.mode;
    slow._slowMotionAfterCount = c.afterCount;
    slow._count = 0;
    std::vector<bool> slowed;
    for (int i = 0; i < 8; ++i) {
      slow.eventShootStart();
      slowed.push_back(slow._slowMotion);
    }
    EXPECT_EQ(slowed, c.slowed);
  }

  // A slowed shot slows time to a tenth once the ball is within 3 m of the goal's centre.
  slow._slowMotion = true;
  slow.reset();
  Shooter().transform().SetPosition({-5, 1, -3});
  Ball().SetVelocity({0, 0, 0});
  t->RunFrames(2);
  EXPECT_EQ(t->player().time().timeScale, 1);
  EXPECT_FALSE(slow._slowMotionActive);
  Shooter().transform().SetPosition({0, 1, -2.5f});
  t->RunFrames(2);
  EXPECT_TRUE(slow._slowMotionActive);
  EXPECT_FLOAT_EQ(t->player().time().timeScale, 0.1f);
  // For six seconds of real time.
  t->RunSeconds(5.5);
  EXPECT_FLOAT_EQ(t->player().time().timeScale, 0.1f);
  t->RunSeconds(1.0);
  EXPECT_EQ(t->player().time().timeScale, 1);

  // Pause keeps the time scale to restore; reset ends slow motion.
  slow.reset();
  slow.pause();
  EXPECT_EQ(t->player().time().timeScale, 0);
  EXPECT_FALSE(slow.Enabled());
  slow.unPause();
  EXPECT_TRUE(slow.Enabled());
  EXPECT_EQ(t->player().time().timeScale, 1);
}

}  // namespace
}  // namespace Terrace::Testing
