// The UI gallery rendered off-screen through Mesa at a portrait phone size and at a
// landscape size, compared with reference pictures. TERRACE_UPDATE_REFERENCES=1
// rewrites them (look at them before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "apps/gallery/gallery_scene.h"
#include "common/documents/club_document.h"
#include "common/ui_kit/club_look.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/render_service.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_system.h"
#include "tests/render/image_compare.h"
#include "tests/support/test_player.h"

using namespace Terrace;
using Terrace::Testing::TestPlayer;

namespace {

// The sample club's document, which the references are drawn in.
ClubDocument SampleClub() {
  const char* source = std::getenv("TERRACE_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(source ? source : TERRACE_SOURCE_DIR) / "content/documents/kzq/shared/club/club.json");
  std::stringstream text;
  text << in.rdbuf();
  auto club = Json::Parse<ClubDocument>(text.str());
  EXPECT_TRUE(club) << "the sample club's document does not read";
  return club ? *club : ClubDocument{};
}

std::shared_ptr<Texture> RenderGallery(int width, int height) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto gl = GlRenderer::CreateOffscreen();
  if (!gl) {
    ADD_FAILURE() << "no off-screen GL: " << gl.ErrorText();
    return nullptr;
  }
  TestPlayer t(1.0 / 60);
  t->screen().width = width;
  t->screen().height = height;
  RenderService& rendering =
      InstallRenderer(t.player(), std::shared_ptr<Renderer>(std::move(gl).Value()), RenderPolicy::OnRequest);
  UiSystem::Of(t.player());
  UseClubDocument(t.player(), SampleClub());
  t->scenes().Register(0, "Gallery", BuildGalleryScene);
  t.Boot();
  t.RunFrames(3);
  std::shared_ptr<Texture> picture;
  rendering.RequestCapture([&](Result<std::shared_ptr<Texture>> captured) {
    if (captured) picture = captured.Value();
  });
  t.RunFrames(1);
  return picture;
}

struct Size {
  int width, height;
  const char* reference;
};

class GalleryScreenshot : public testing::TestWithParam<Size> {};

TEST_P(GalleryScreenshot, MatchesTheReferencePicture) {
  const Size size = GetParam();
  auto picture = RenderGallery(size.width, size.height);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->Width(), size.width);
  ASSERT_EQ(picture->Height(), size.height);
  const char* source = std::getenv("TERRACE_SOURCE_DIR");
  const auto folder = std::filesystem::path(source ? source : TERRACE_SOURCE_DIR) / "tests/gallery/reference";
  EXPECT_TRUE(Testing::MatchesReference(*picture, size.reference, {8, 0.003}, folder));
}

INSTANTIATE_TEST_SUITE_P(Sizes, GalleryScreenshot,
                         testing::Values(Size{1080, 1920, "gallery_portrait"},
                                         Size{1920, 1080, "gallery_landscape"}),
                         [](const testing::TestParamInfo<Size>& p) { return std::string(p.param.reference); });

// Text drawn from the glyph atlas at its on-screen size has hard edges: across the
// headline's first letters there are nearly white and nearly background pixels and few
// in between.
TEST(GalleryText, AccentedHeadlineIsCrisp) {
  auto picture = RenderGallery(1080, 1920);
  ASSERT_TRUE(picture);
  int bright = 0, mid = 0;
  // The headline "¡Golazo de Núñez…" sits at about y 210..270 from the top, x 40..700.
  for (int y = 205; y < 280; ++y) {
    for (int x = 40; x < 700; ++x) {
      const Color32 c = picture->GetPixel(x, y);
      const int luma = (c.r * 3 + c.g * 6 + c.b) / 10;
      if (luma > 200) ++bright;
      else if (luma > 110) ++mid;
    }
  }
  EXPECT_GT(bright, 2500);   // the letters are there
  EXPECT_LT(mid, bright / 2);  // and their edges are narrow
}

}  // namespace
