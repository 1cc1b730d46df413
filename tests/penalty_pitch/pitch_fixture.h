// The penalty scene with its stadium, in the headless test player against terrace-service
// on loopback (PenaltySceneTest), plus what the pitch tests need: the shooting kit's
// components, the ball's place on the screen, a way to fire the ball with a given velocity
// and the verdicts heard.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "penalty/kit/ball_target.h"
#include "penalty/kit/camera_manager.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/goal_keeper.h"
#include "penalty/kit/goal_keeper_clone.h"
#include "penalty/kit/shoot.h"
#include "penalty/kit/slow_motion.h"
#include "penalty/kit/wall.h"
#include "penalty/sound_manager.h"
#include "tests/penalty/penalty_fixture.h"

namespace Terrace::Testing {

class PenaltyPitch : public PenaltySceneTest {
 protected:
  std::vector<std::pair<bool, Area>> verdicts;
  int strikes = 0;
  Subscription verdict_, strike_;

  // As BootToMenu, at a frame time of the test's choice.
  void BootAt(double frameSeconds) {
    Boot(kTestPenaltySecret, frameSeconds);
    ASSERT_TRUE(StepUntil([&] { return MenuShown(); })) << "the menu never showed; log:\n" << LogTail();
  }

  // Into the game on its first (unguarded) shot.
  void StartPlaying(double frameSeconds = 0) {
    if (frameSeconds > 0) {
      BootAt(frameSeconds);
    } else {
      BootToMenu();
    }
    verdict_ = GoalDetermine::EventFinishShoot().Subscribe([this](bool g, Area a) { verdicts.emplace_back(g, a); });
    strike_ = Shoot::EventShoot().Subscribe([this] { ++strikes; });
    StartGame();
  }
  // A fresh game (shot 0: no keeper, no wall), nothing heard yet.
  void Restart() {
    t->RunSeconds(1.6);  // the last shot's auto-reset is behind us
    Penalty::UIManager::share()->RestartGame();
    t->RunFrames(2);
    verdicts.clear();
    strikes = 0;
  }

  Shoot& Shooter() { return *Shoot::share(); }
  Rigidbody& Ball() { return *Shooter()._ball.Get(); }
  Vector3 BallPosition() { return Shooter().transform().Position(); }
  Camera& MainCamera() { return *CameraManager::share()->MainCamera(); }
  Vector2 OnScreen(Vector3 world) {
    const Vector3 s = MainCamera().WorldToScreenPoint(world);
    return {s.x, s.y};
  }

  // The ball put at `from` with `velocity` (m/s), and the strike announced, as a shot.
  void Fire(Vector3 from, Vector3 velocity) {
    Shooter().transform().SetPosition(from);
    Ball().SetVelocity(velocity);
    Ball().SetAngularVelocity({0, 0, 0});
    Shoot::EventShoot().Raise();
  }
  // A ball from `from` that crosses the goal line at (x, y) (flat, `speed` m/s forward).
  void FireAt(Vector3 from, float x, float y, float speed) {
    const float flight = -from.z / speed;
    const float g = 9.81f;
    const Vector3 v{(x - from.x) / flight, (y - from.y) / flight + 0.5f * g * flight, speed};
    Fire(from, v);
  }
  std::optional<std::pair<bool, Area>> AwaitVerdict(double seconds = 4) {
    const size_t before = verdicts.size();
    t->RunUntil([&] { return verdicts.size() > before; }, seconds);
    if (verdicts.size() == before) return std::nullopt;
    return verdicts.back();
  }
};

}  // namespace Terrace::Testing
