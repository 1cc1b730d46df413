// The penalty game's endings on screen, drawn for real (Mesa, off-screen, 540x960): a goal
// into the top corner (its zone lit and the star where the ball went in), a save, a shot
// off the crossbar, one blocked by the wall and the tutorial's scoring zones. Each picture
// is written to the test output folder (penalty-<name>.png) to be looked at; the checks
// are what must be in it: the zones' gold in the goal's top corners where they show, and
// the ending's caption drawn over the pitch. The pictures are the sample club's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/render/gl/gl_renderer.h"
#include "engine/render/image_codec.h"
#include "engine/render/render_service.h"
#include "engine/ui/text.h"
#include "penalty/kit/camera_manager.h"
#include "penalty/score_system.h"
#include "tests/penalty_pitch/pitch_fixture.h"
#include "tests/render/image_compare.h"

namespace Terrace::Testing {
namespace {

using Penalty::GameLogic;

class PenaltyScreens : public PenaltyPitch {
 protected:
  void SetUp() override {
    PenaltyPitch::SetUp();
    // The sample club's own pictures (built content), so that the pictures look as a fan
    // sees them; the document stays the fixture's.
    std::error_code error;
    for (const char* folder : {"kzq/shared/penaltygame/img", "kzq/shared/club"})
      std::filesystem::copy(std::filesystem::path(TERRACE_SAMPLE_CONTENT_DIR) / folder, content.Path() / folder,
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                            error);
    ASSERT_FALSE(error) << error.message();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto gl = GlRenderer::CreateOffscreen();
    ASSERT_TRUE(gl) << gl.ErrorText();
    renderer = std::shared_ptr<Renderer>(std::move(gl).Value());
  }
  // The frame as drawn now, also written as penalty-<name>.png.
  std::shared_ptr<Texture> Picture(const std::string& name) {
    const auto path = TestOutputDirectory() / ("penalty-" + name + ".png");
    std::filesystem::remove(path);
    t->player().services().Get<RenderService>().RequestScreenshot(path.string());
    t->RunFrames(1);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = DecodeImage(png);
    EXPECT_TRUE(decoded) << name << ": " << decoded.ErrorText();
    return decoded ? decoded.Value() : nullptr;
  }
  // Gold (the zones' colour) at a world point's place on the screen, within a few pixels.
  bool GoldAt(const Texture& picture, Vector3 world) {
    const Vector2 s = OnScreen(world);
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        const Color32 c = picture.GetPixel(int(s.x) + dx, picture.Height() - 1 - (int(s.y) + dy));
        if (c.r > 150 && c.g > 110 && c.b < 110 && c.r > c.b + 70) return true;
      }
    return false;
  }
  void Aim(float x, float y, float speed = 20) {
    FireAt(BallPosition(), x, y, speed);
    Shooter()._isShoot = true;
    CameraManager::share()->MoveCameraWhenShoot();
  }
};

TEST_F(PenaltyScreens, AGoalASaveTheBarTheWallAndTheZones) {
  StartPlaying();
  GoalDetermine& judge = *GoalDetermine::share();
  // The middle of each zone's frame along its top, just behind the goal line.
  auto frameTop = [](GameObject& zone) {
    const Vector3 c = zone.transform().Position(), size = zone.transform().LocalScale();
    return Vector3{c.x, c.y + 0.45f * size.y, 0.05f};
  };
  const Vector3 leftZone = frameTop(*judge._areaCornerLeft.Get());
  const Vector3 rightZone = frameTop(*judge._areaCornerRight.Get());
  const Text& caption = *t->player().Find("ShotOutcomeText", IncludeInactive::Yes)->GetComponent<Text>();

  // A goal into the top left corner: the corner lights up and the star shows.
  Aim(-3.0f, 2.0f);
  ASSERT_TRUE(AwaitVerdict());
  t->RunSeconds(0.25);
  auto goal = Picture("goal");
  ASSERT_TRUE(goal);
  EXPECT_TRUE(GoldAt(*goal, leftZone));
  EXPECT_FALSE(GoldAt(*goal, rightZone));
  t->RunSeconds(1.6);
  while (Penalty::ScoreSystem::share()->UserLives() < 3) Shot(true, Area::CornerLeft);

  // A save: the keeper, at the top level, dives for a ball beside it.
  GameLogic::share()->ToggleGoalKeeper(true);
  GoalKeeperLevel::share()->setLevel(12);
  Shooter().reset(0, -16);
  GoalKeeper::share()->reset();
  CameraManager::share()->reset();
  t->RunFrames(2);
  Aim(GoalKeeper::share()->transform().Position().x + 1.4f, 1.1f, 18);
  auto saved = AwaitVerdict();
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->first);
  EXPECT_EQ(caption.text, "¡PARADA!");
  ASSERT_TRUE(Picture("save"));
  t->RunSeconds(1.6);

  // Off the crossbar.
  GameLogic::share()->ToggleGoalKeeper(false);
  Shooter().reset(2, -14);
  CameraManager::share()->reset();
  t->RunFrames(2);
  Aim(0.3f, 2.57f);
  ASSERT_TRUE(AwaitVerdict());
  EXPECT_EQ(caption.text, "¡AL PALO!");
  ASSERT_TRUE(Picture("post"));
  t->RunSeconds(1.6);

  // Blocked by the wall of a free kick.
  Shooter().reset(-6, -22);
  GameLogic::share()->SetIsWallKick(true);
  CameraManager::share()->reset();
  t->RunFrames(2);
  const Vector3 chest = Wall::share()->_bodies.front().Get()->transform().Position() + Vector3{0, 1.3f, 0};
  const Vector3 from = BallPosition();
  const float flight = (chest.z - from.z) / 20;
  Fire(from, {(chest.x - from.x) / flight, (chest.y - from.y) / flight + 0.5f * 9.81f * flight, 20});
  Shooter()._isShoot = true;
  CameraManager::share()->MoveCameraWhenShoot();
  ASSERT_TRUE(AwaitVerdict());
  EXPECT_EQ(caption.text, "BLOQUEADO");
  ASSERT_TRUE(Picture("wall-block"));
  GameLogic::share()->SetIsWallKick(false);
  t->RunSeconds(1.6);

  // The tutorial's hint: both scoring zones over the goal's top corners.
  Shooter().reset(0, -20);
  CameraManager::share()->reset();
  judge.SetCornerMarkersActive(true);
  t->RunFrames(2);
  auto zones = Picture("zones");
  ASSERT_TRUE(zones);
  EXPECT_TRUE(GoldAt(*zones, leftZone));
  EXPECT_TRUE(GoldAt(*zones, rightZone));
}

}  // namespace
}  // namespace Terrace::Testing
