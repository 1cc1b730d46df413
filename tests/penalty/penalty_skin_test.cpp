// The document skins the stadium: the keeper's kit, the defenders' materials (1 and 3 the
// shirt, 3 also the crest as a decal, 5 the shorts, 6 the boots, 7 the socks), the wall's
// colour and the three board slots; a shirt whose URL is the crest's takes the shirt rule
// only. Also the life pictures by URL, the offline best score (no score endpoint) and
// the ball's speed cut by the net.
#include <gtest/gtest.h>

#include <regex>

#include "common/ui_kit/html_color.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/render_component.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "penalty/mediater.h"
#include "penalty/penalty_config.h"
#include "penalty/penalty_images.h"
#include "tests/penalty_pitch/pitch_fixture.h"

namespace Terrace::Testing {
namespace {

using Penalty::ImageDownloader;

class PenaltySkin : public PenaltyPitch {
 protected:
  const Penalty::Penalty& Doc() { return Penalty::Config::Instance()->ConfigModel->penalty; }
  std::shared_ptr<Texture> Picture(const std::string& url) {
    auto it = ImageDownloader::SeverAssets().find(url);
    return it == ImageDownloader::SeverAssets().end() ? nullptr : it->second;
  }
  Penalty::Mediater& Mediator() { return *t->player().Find("PenaltyGame")->GetComponent<Penalty::Mediater>(); }
  std::shared_ptr<Texture> On(const Weak<RenderComponent>& r, size_t material, const char* property) {
    const RenderComponent* renderer = r.Get();
    if (!renderer || material >= renderer->materials.size() || !renderer->materials[material]) return nullptr;
    return renderer->materials[material]->GetTexture(property);
  }
};

TEST_F(PenaltySkin, TheDocumentSkinsTheKeeperTheDefendersTheWallAndTheBoards) {
  BootToMenu();
  Penalty::Mediater& m = Mediator();
  const auto& doc = Doc();
  // The keeper's kit, repeating.
  auto kit = Picture(doc.goalKeeper);
  ASSERT_TRUE(kit);
  EXPECT_EQ(On(m.goalKeeper, 0, "_MainTex"), kit);
  EXPECT_EQ(kit->wrapMode, WrapMode::Repeat);
  // Every defender, material by material.
  ASSERT_FALSE(m.defenders.empty());
  struct Slot {
    size_t material;
    const char* property;
    std::string url;
  };
  const Slot slots[] = {{1, "_MainTex", doc.wall.shirt},  {3, "_MainTex", doc.wall.shirt},
                        {3, "_DecalTex", doc.wall.teamLogo}, {5, "_MainTex", doc.wall.shorts},
                        {6, "_MainTex", doc.wall.shoes},  {7, "_MainTex", doc.wall.socks}};
  for (const auto& defender : m.defenders) {
    for (const Slot& s : slots) {
      SCOPED_TRACE(testing::Message() << "material " << s.material << " " << s.property);
      ASSERT_TRUE(Picture(s.url));
      EXPECT_EQ(On(defender, s.material, s.property), Picture(s.url));
      EXPECT_EQ(Picture(s.url)->wrapMode, WrapMode::Repeat);
    }
  }
  // The wall's colour from the document.
  const auto colour = ParseHtmlColor(doc.color);
  ASSERT_TRUE(colour);
  const Vector4 wall = m.boundaryWall.Get()->materials[0]->GetColor("_Color");
  EXPECT_NEAR(glm::length(wall - *colour), 0, 1e-4f);
  // Three board slots, each with the sponsor's picture; the other boards share them.
  ASSERT_EQ(m.stadiumLogos.size(), 3u);
  auto sponsor = Picture(doc.sponsorLogo_Stadium);
  ASSERT_TRUE(sponsor);
  for (auto& slot : m.stadiumLogos) {
    ASSERT_TRUE(slot.Get());
    auto* r = slot.Get()->GetComponent<RenderComponent>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->materials[0]->GetTexture("_MainTex"), sponsor);
  }
}

TEST_F(PenaltySkin, AShirtThatIsAlsoTheCrestTakesTheShirtRuleAndABadColourKeepsTheWall) {
  // The crest's URL made the shirt's, and a colour that does not parse.
  std::string document = sampleDocument;
  const std::regex crest(R"re("teamLogo": "[^"]*")re");
  const std::regex shirt(R"re("shirt": "([^"]*)")re");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(document, found, shirt));
  document = std::regex_replace(document, crest, "\"teamLogo\": \"" + found[1].str() + "\"");
  document = std::regex_replace(document, std::regex(R"re("color": "[^"]*")re"), "\"color\": \"not a colour\"");
  // One distinct picture fewer to wait for.
  document = std::regex_replace(document, std::regex(R"re("totalNumberOfImages": 41)re"), "\"totalNumberOfImages\": 40");
  WriteDocument(document);
  BootToMenu();
  Penalty::Mediater& m = Mediator();
  ASSERT_EQ(Doc().wall.shirt, Doc().wall.teamLogo);
  auto shirtPicture = Picture(Doc().wall.shirt);
  ASSERT_TRUE(shirtPicture);
  for (const auto& defender : m.defenders) {
    EXPECT_EQ(On(defender, 3, "_MainTex"), shirtPicture);
    EXPECT_NE(On(defender, 3, "_DecalTex"), shirtPicture);  // no crest set
  }
  // The wall keeps its authored colour (not black, not the document's).
  const Vector4 wall = m.boundaryWall.Get()->materials[0]->GetColor("_Color");
  EXPECT_GT(wall.r + wall.g + wall.b, 0.05f);
}

// The four life pictures land in their own slots by URL, and the indicator shows the
// one for the lives held.
TEST_F(PenaltySkin, TheLifePicturesFollowTheLivesHeld) {
  StartPlaying();
  auto& ui = *Penalty::UIManager::share();
  const auto& game = Doc().game;
  const std::string urls[] = {game.lifeImages_0, game.lifeImages_1, game.lifeImages_2, game.lifeImages_3};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ui.livesURL[static_cast<size_t>(i)], urls[i]);
    ASSERT_TRUE(ui.lives[static_cast<size_t>(i)]);
    EXPECT_EQ(ui.lives[static_cast<size_t>(i)]->texture, Picture(urls[i]));
  }
  Image& indicator = *ui.PlayerLife.Get();
  for (int lives = 1; lives <= 3; ++lives) {
    Shot(true, Area::CornerLeft);
    ASSERT_EQ(Penalty::ScoreSystem::share()->UserLives(), lives);
    t->RunFrames(1);
    EXPECT_EQ(indicator.sprite, ui.lives[static_cast<size_t>(lives)]);
  }
  Shot(false);
  t->RunFrames(1);
  EXPECT_EQ(indicator.sprite, ui.lives[2]);
}

// Without a score endpoint the game is offline: the best score comes from the device,
// and goals are not posted anywhere.
TEST_F(PenaltySkin, OfflineTheBestScoreComesFromTheDevice) {
  WriteDocument(std::regex_replace(sampleDocument, std::regex(R"re("scoreURL": "[^"]*")re"), "\"scoreURL\": \"\""));
  PrefKeys::rbw_soccergame_hs.Write(*prefs, 7);
  StartPlaying();
  EXPECT_EQ(Penalty::ScoreSystem::share()->SCORE_URL, "");
  EXPECT_EQ(Penalty::ScoreSystem::share()->HighScore(), 7);
  Shot(true);
  EXPECT_EQ(Penalty::ScoreSystem::share()->UserScore(), 1);
  EXPECT_EQ(Penalty::ScoreSystem::share()->HighScore(), 7);
  t->RunSeconds(0.5);
  EXPECT_TRUE(StoredGoals().empty());
}

// The net takes two thirds of the ball's speed in every direction when it catches it.
TEST_F(PenaltySkin, TheNetCutsTheBallsSpeedToAThird) {
  StartPlaying();
  Vector3 before{0, 0, 0}, after{0, 0, 0};
  bool caught = false;
  Subscription contact = Shoot::EventOnCollisionEnter().Subscribe([&](const Collision& c) {
    if (caught || !c.gameObject || !c.gameObject->CompareTag("Net")) return;
    caught = true;
    after = Ball().Velocity();
    before = Shooter().ballVelocity;
  });
  // Across the goal, so that the ball meets the net with much speed along it.
  FireAt({-4, 0.11f, -11}, 2.5f, 1.0f, 20);
  ASSERT_TRUE(t->RunUntil([&] { return caught; }, 3));
  ASSERT_GT(before.x, 8);
  // Along the net the contact itself keeps the speed; the cut leaves a third of it.
  EXPECT_NEAR(after.x, before.x / 3, before.x * 0.08f);
}

}  // namespace
}  // namespace Terrace::Testing
