// Two players in one process, each with its own penalty scene on the same service, stepped
// in turn: each finds only its own single instances, its events reach only its own
// subscribers, and its picture table holds only the pictures its own document named.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "penalty/panels.h"
#include "penalty/penalty_config.h"
#include "penalty/penalty_images.h"
#include "tests/penalty/penalty_fixture.h"

using namespace Terrace;
using namespace Penalty;
using Terrace::Testing::PenaltySceneTest;
using Terrace::Testing::TestPlayer;

namespace {

bool Shows(TestPlayer& t, std::string_view name) {
  GameObject* o = t->Find(name, IncludeInactive::Yes);
  return o && o->ActiveInHierarchy();
}
bool MenuUp(TestPlayer& t) { return Shows(t, "mainMenu") && !Shows(t, "loadingPanel"); }

// What one player's registry holds, read from inside it.
struct Seen {
  std::string targetName;
  bool ownGameLogic = false, ownShooter = false;
  size_t pictures = 0, picturesOfOtherFolder = 0;
};

Seen Look(TestPlayer& t, std::string_view otherFolder) {
  StateScope inside(t->state());
  Seen seen;
  if (auto* config = Config::Instance()) seen.targetName = config->Model().penalty.targetName;
  seen.ownGameLogic = GameLogic::Instance() && GameLogic::Instance() == t->FindObjectOfType<GameLogic>(IncludeInactive::Yes);
  seen.ownShooter = Shoot::Instance() && Shoot::Instance() == t->FindObjectOfType<Shoot>(IncludeInactive::Yes);
  for (auto& [url, texture] : ImageDownloader::SeverAssets()) {
    ++seen.pictures;
    if (url.find(otherFolder) != std::string::npos) ++seen.picturesOfOtherFolder;
  }
  return seen;
}

}  // namespace

using TwoPlayers = PenaltySceneTest;

TEST_F(TwoPlayers, EachSeesOnlyItsOwnInstancesEventsAndPictures) {
  // The second fan's document names another contest and keeps its pictures in another folder.
  std::string second = sampleDocument;
  second.replace(second.find("marisma_penaltis_2024"), 21, "copa_de_verano");
  for (size_t at; (at = second.find("/kzq/shared/penaltygame/img/")) != std::string::npos;)
    second.replace(at, 28, "/other/penaltygame/img/");
  WriteDocument(second, "other/penalty.json");
  auto secondPrefs = std::make_shared<MemoryPreferenceStore>();
  PrefKeys::unity_config.Write(*secondPrefs, service->Url() + "/other/penalty.json");
  PrefKeys::user_firstname.Write(*secondPrefs, "Luis");
  PrefKeys::user_lastname.Write(*secondPrefs, "Pérez");
  PrefKeys::user_email.Write(*secondPrefs, "luis@example.com");
  PrefKeys::sso_ticket.Write(*secondPrefs, "ticket-luis");

  auto a = StartPlayer(prefs);
  auto b = StartPlayer(secondPrefs);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!(MenuUp(*a) && MenuUp(*b)) && std::chrono::steady_clock::now() < end) {
    a->player().Step();
    b->player().Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(MenuUp(*a) && MenuUp(*b)) << "a menu never showed";

  // Instances and pictures.
  const Seen seenA = Look(*a, "/other/"), seenB = Look(*b, "/kzq/shared/penaltygame/img/");
  EXPECT_EQ(seenA.targetName, "marisma_penaltis_2024");
  EXPECT_EQ(seenB.targetName, "copa_de_verano");
  EXPECT_TRUE(seenA.ownGameLogic && seenA.ownShooter);
  EXPECT_TRUE(seenB.ownGameLogic && seenB.ownShooter);
  EXPECT_GT(seenA.pictures, 10u);
  EXPECT_EQ(seenB.pictures, seenA.pictures);
  EXPECT_EQ(seenA.picturesOfOtherFolder, 0u) << "the first player holds the second one's pictures";
  EXPECT_EQ(seenB.picturesOfOtherFolder, 0u) << "the second player holds the first one's pictures";

  // Events: each fan's subscriptions hear only their own game.
  int swipesA = 0, swipesB = 0, panelsA = 0, panelsB = 0;
  Subscription sa, sb, pa, pb;
  {
    StateScope inside(a->player().state());
    sa = Shoot::EventSwipeBegin().Subscribe([&] { ++swipesA; });
    pa = ChangePanelButton::PanelChange().Subscribe([&](PanelType) { ++panelsA; });
  }
  {
    StateScope inside(b->player().state());
    sb = Shoot::EventSwipeBegin().Subscribe([&] { ++swipesB; });
    pb = ChangePanelButton::PanelChange().Subscribe([&](PanelType) { ++panelsB; });
  }
  // The first fan opens the settings and goes back, by tapping: only the first player's
  // panels change.
  auto stepBoth = [&] {
    for (int i = 0; i < 3; ++i) {
      a->player().Step();
      b->player().Step();
    }
  };
  auto settings = LocateUiObject(a->player(), "settingsButton");
  ASSERT_TRUE(settings);
  a->Tap(*settings);
  stepBoth();
  EXPECT_TRUE(Shows(*a, "settings"));
  EXPECT_FALSE(Shows(*b, "settings"));
  auto back = LocateUiObject(a->player(), "settingsBackButton");
  ASSERT_TRUE(back);
  a->Tap(*back);
  stepBoth();
  EXPECT_TRUE(MenuUp(*a));
  EXPECT_EQ(panelsA, 1);
  EXPECT_EQ(panelsB, 0);

  // The second fan starts a game and puts a finger on the pitch: only their shooter hears it.
  auto play = LocateUiObject(b->player(), "playButton");
  ASSERT_TRUE(play);
  b->Tap(*play);
  stepBoth();
  ASSERT_TRUE(Shows(*b, "gamePanel"));
  EXPECT_FALSE(Shows(*a, "gamePanel"));
  b->Tap({270, 300});
  a->player().Step();
  EXPECT_EQ(swipesB, 1);
  EXPECT_EQ(swipesA, 0);
  EXPECT_EQ(panelsA, 1) << "the second fan's game reached the first one's panels";

  // The second player's end leaves the first one's state as it was (the later player ends
  // first: the log captures nest).
  sb.Cancel();
  pb.Cancel();
  b.reset();
  const Seen afterB = Look(*a, "/other/");
  EXPECT_EQ(afterB.targetName, "marisma_penaltis_2024");
  EXPECT_TRUE(afterB.ownGameLogic && afterB.ownShooter);
  EXPECT_EQ(afterB.pictures, seenA.pictures);
  a->Tap(*LocateUiObject(a->player(), "settingsButton"));
  a->RunFrames(3);
  a->Tap(*LocateUiObject(a->player(), "settingsBackButton"));
  a->RunFrames(3);
  EXPECT_EQ(panelsA, 2);
}
