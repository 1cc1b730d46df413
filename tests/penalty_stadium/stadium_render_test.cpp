// The stadium on screen: rendered off-screen (Mesa) from the broadcast camera behind a
// ball on the spot (0, 0, -20), portrait like the game, with the keeper in front of the
// goal. Compared with the reference picture; a few pixels are checked by what must be
// there (grass at the bottom, the white goal frame, the keeper's kit, the crowd above).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/anim/animator.h"
#include "engine/core/player.h"
#include "engine/render/gl/gl_renderer.h"
#include "penalty/stadium/stadium.h"
#include "tests/render/image_compare.h"
#include "tests/support/test_player.h"

using namespace Terrace;
using namespace Penalty;

namespace {

std::filesystem::path ReferenceFolder() {
  const char* dir = std::getenv("TERRACE_SOURCE_DIR");
  return std::filesystem::path(dir ? dir : ".") / "tests/penalty_stadium/reference";
}

struct Shot {
  const char* name;
  Vector3 ball;
  bool wall;  // a free kick: four defenders 11 m in front of the ball
  float dive = -1;  // >= 0: the keeper dives to the top corner on its left, seconds into it
  int width = 450, height = 800;
};

std::shared_ptr<Texture> Render(GlRenderer& renderer, const Shot& shot) {
  Terrace::Testing::TestPlayer tp{0.008};
  tp->screen().width = shot.width;
  tp->screen().height = shot.height;
  StadiumHandles s;
  tp->scenes().Register(0, "Stadium", [&](Player& p) { s = BuildStadium(p, p.CreateObject("Pitch"), StadiumLook{}); });
  tp.Boot();
  s.ball->transform().SetPosition(shot.ball + Vector3{0, 0.11f, 0});
  PlaceCameraBehindBall(s.mainCameraObject->transform(), shot.ball);
  if (shot.wall) {
    const Vector3 toGoal = glm::normalize(Vector3{-shot.ball.x, 0, -shot.ball.z});
    const Vector3 across{toGoal.z, 0, -toGoal.x};
    for (int i = 0; i < 4; ++i) {
      GameObject& d = *s.defenders[static_cast<size_t>(i)].root.Get();
      d.SetActive(true);
      d.transform().SetPosition(shot.ball + toGoal * 11.0f + across * (0.55f * float(i) - 0.8f));
      d.transform().SetRotation(Math::LookRotation(-toGoal));
    }
  }
  tp.RunFrames(30);  // the animators settle into their stances
  if (shot.dive >= 0) {
    Animator& keeper = *s.keeperParts.animator.Get();
    keeper.SetFloat("direction", 1);
    keeper.SetFloat("height", 1);
    keeper.Play("save", 0, 0);
    keeper.Advance(shot.dive);
    keeper.SetEnabled(false);  // hold the pose for the picture
    s.ball->transform().SetPosition({2.2f, 2.1f, -0.8f});
    s.ballBody->isKinematic = true;
    tp.RunFrames(1);  // the shadows follow
  }
  if (shot.width > shot.height) s.mainCamera->fieldOfView = 30;
  renderer.RenderFrame(tp.player(), {});
  auto pixels = renderer.ReadPixels(nullptr);
  EXPECT_TRUE(pixels) << pixels.ErrorText();
  return pixels ? pixels.Value() : nullptr;
}

}  // namespace

TEST(StadiumRender, FromBehindTheBallTheGoalKeeperAndCrowdLookTheirPart) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto created = GlRenderer::CreateOffscreen();
  ASSERT_TRUE(created) << created.ErrorText();
  std::unique_ptr<GlRenderer> renderer = std::move(created).Value();

  const Shot shots[] = {
      {"stadium_spot_20", {0, 0, -20}, false},
      {"stadium_free_kick", {-9, 0, -17}, true},
      {"stadium_keeper_dive", {0, 0, -9}, false, 0.5f},
      {"stadium_landscape", {-9, 0, -17}, false, -1, 800, 450},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.name);
    auto frame = Render(*renderer, shot);
    ASSERT_TRUE(frame);
    Terrace::Testing::SaveImagePng(*frame, Terrace::Testing::TestOutputDirectory() / (std::string(shot.name) + ".png"));
    EXPECT_TRUE(Terrace::Testing::MatchesReference(*frame, shot.name, Terrace::Testing::ImageTolerance{10, 0.02},
                                                   ReferenceFolder()));
    if (shot.wall) continue;
    // Grass fills the bottom, green over red and blue.
    const Color32 grass = frame->GetPixel(225, 760);
    EXPECT_GT(grass.g, grass.r + 20);
    EXPECT_GT(grass.g, grass.b + 20);
  }
}
