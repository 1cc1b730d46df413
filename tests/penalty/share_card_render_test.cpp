// The share card drawn for real (Mesa, off-screen) in the penalty scene: the picture that
// reaches the share sheet is the card's own camera's, square, showing the card painted
// with the player's numbers and nothing of the screen (no COMPARTIR or VOLVER buttons,
// no pitch), each share painted afresh.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/gl/gl_renderer.h"
#include "engine/render/image_codec.h"
#include "engine/render/render_service.h"
#include "penalty/panels.h"
#include "penalty/penalty_config.h"
#include "penalty/penalty_images.h"
#include "penalty/share_card.h"
#include "penalty/share_card_art.h"
#include "tests/penalty/penalty_fixture.h"
#include "tests/render/image_compare.h"
#include "tests/render/render_fixture.h"

namespace Terrace::Testing {
namespace {

using PenaltyShareCard = PenaltySceneTest;

// Mean absolute difference per channel between two pictures of one size.
double MeanDifference(const Texture& a, const Texture& b) {
  const auto& pa = a.Pixels();
  const auto& pb = b.Pixels();
  double sum = 0;
  for (size_t i = 0; i < pa.size(); ++i) sum += std::abs(int(pa[i]) - int(pb[i]));
  return sum / double(pa.size());
}

TEST_F(PenaltyShareCard, TheSharedPictureIsTheCardAloneFromItsOwnCamera) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto gl = GlRenderer::CreateOffscreen();
  ASSERT_TRUE(gl) << gl.ErrorText();
  renderer = std::shared_ptr<Renderer>(std::move(gl).Value());
  BootToMenu();
  // The menu never shows the card: its 1080x1080 picture is not painted yet, and its
  // camera's target keeps no pixels of its own.
  Penalty::ShareCardArt& art = *Penalty::ShareCardScreen::share()->art.Get();
  EXPECT_FALSE(art.Picture()->HasPixels());
  EXPECT_FALSE(Penalty::ShareCardScreen::share()->shareCamera.Get()->targetTexture->GetTexture()->HasPixels());
  StartGame();
  Shot(true);
  Shot(true);
  Penalty::ChangePanelButton::PanelChange().Raise(Penalty::PanelType::Share);
  t->RunFrames(2);
  ASSERT_TRUE(Active("shareNowButton"));
  t->player().services().Get<RenderService>().RenderNow();  // the panel drawn, its crest with it
  Penalty::UIManager::share()->ShareScore();
  // The picture is encoded on a worker: the sheet has it a few frames later.
  ASSERT_TRUE(StepUntil([&] { return !sheet->Entries().empty(); }));
  ASSERT_EQ(sheet->Entries().size(), 1u);
  auto shared = DecodeImage(sheet->Entries()[0].picture);
  ASSERT_TRUE(shared) << shared.ErrorText();
  const Texture& picture = *shared.Value();
  SaveImagePng(picture, TestOutputDirectory() / "penalty_share_card.png");
  EXPECT_EQ(picture.Width(), Penalty::ShareCardArt::kSize);
  EXPECT_EQ(picture.Height(), Penalty::ShareCardArt::kSize);

  // It is the card's face as painted, pixel for pixel (within filtering): no button, no
  // pitch and no panel of the screen in it.
  const Texture& face = *art.Picture();
  EXPECT_LT(MeanDifference(picture, face), 3.0);
  // The gold frame at the edge, the card's colours at its centre.
  const Color32 frame = picture.GetPixel(22, 540);
  EXPECT_GT(frame.r, 200);
  EXPECT_GT(frame.g, 150);
  EXPECT_LT(frame.b, 100);
  // The crest, drawn on the share panel, has left its pixels to the GPU; the card reads
  // them back from there (the fixture's crest is one colour).
  const auto logo = Penalty::ImageDownloader::SeverAssets().at(Penalty::Config::Instance()->Model().penalty.logo);
  EXPECT_FALSE(logo->HasPixels());
  auto crest = ReadablePicture(t->player(), logo);
  ASSERT_TRUE(crest);
  EXPECT_TRUE(Near(picture.GetPixel(Penalty::ShareCardArt::kSize / 2, 56 + 105),
                   crest->GetPixel(crest->Width() / 2, crest->Height() / 2)));

  // Another goal, another share: the card is painted again with the new score.
  Penalty::ChangePanelButton::PanelChange().Raise(Penalty::PanelType::GameScene);
  t->RunFrames(2);
  Shot(true);
  Penalty::ChangePanelButton::PanelChange().Raise(Penalty::PanelType::Share);
  t->RunFrames(2);
  Penalty::UIManager::share()->ShareScore();
  ASSERT_TRUE(StepUntil([&] { return sheet->Entries().size() >= 2; }));
  ASSERT_EQ(sheet->Entries().size(), 2u);
  auto second = DecodeImage(sheet->Entries()[1].picture);
  ASSERT_TRUE(second);
  EXPECT_GT(MeanDifference(*second.Value(), picture), 0.05);
  EXPECT_LT(MeanDifference(*second.Value(), face), 3.0);
}

}  // namespace
}  // namespace Terrace::Testing
