// The portal's screen base and its hint animation on their own, in an empty scene of the
// headless player: a screen without a canvas group says so when it is created and every
// time it is shown, every show is announced, and the hint's frames follow each other at
// ten a second without a pause when the animation starts over. (The onboarding that ends
// by itself is played through the whole scene in portal_test.cpp.)
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "portal/portal_screens.h"
#include "tests/support/test_player.h"

using namespace Terrace;
using namespace ARPortalSubmodule;
using Terrace::Testing::TestPlayer;

namespace {

constexpr const char* kNoGroup = "<color=yellow>Screen does not have canvasgroup</color>";

class PortalScreensTest : public testing::Test {
 protected:
  TestPlayer t{1.0 / 60};
  void SetUp() override {
    t->scenes().Register(0, "Empty", [](Player&) {});
    t.Boot(0);
  }
};

}  // namespace

TEST_F(PortalScreensTest, AScreenWithoutACanvasGroupSaysSoAtCreationAndAtEveryShow) {
  GameObject& bare = t->CreateObject("BareScreen");
  auto& screen = bare.AddComponent<GameScreen>();
  t.RunFrames(1);
  EXPECT_EQ(t.log().Count(kNoGroup), 1u);
  int shown = 0;
  auto counted = screen.ShowScreenComplete.Subscribe([&] { ++shown; });
  screen.ShowScreen.Raise();
  EXPECT_EQ(t.log().Count(kNoGroup), 2u);
  screen.ShowScreen.Raise();
  EXPECT_EQ(t.log().Count(kNoGroup), 3u);
  EXPECT_EQ(shown, 2) << "still announced";
  screen.HideScreen.Raise();
  EXPECT_EQ(t.log().Count(kNoGroup), 3u) << "hiding does not look again";
}

TEST_F(PortalScreensTest, EveryShowAndHideIsAnnouncedAndTheScreenStaysInTheScene) {
  GameObject& o = t->CreateObject("Screen");
  CanvasGroup& group = o.AddComponent<CanvasGroup>();
  group.alpha = 0;
  auto& screen = o.AddComponent<GameScreen>();
  t.RunFrames(1);
  EXPECT_EQ(t.log().Count(kNoGroup), 0u);
  int shown = 0, hidden = 0;
  auto s = screen.ShowScreenComplete.Subscribe([&] {
    ++shown;
    EXPECT_EQ(group.alpha, 1) << "shown at once";
  });
  auto h = screen.HideScreenComplete.Subscribe([&] { ++hidden; });
  screen.ShowScreen.Raise();
  screen.ShowScreen.Raise();
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(group.interactable);
  EXPECT_TRUE(group.blocksRaycasts);
  screen.HideScreen.Raise();
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(group.alpha, 0);
  EXPECT_FALSE(group.interactable);
  EXPECT_FALSE(group.blocksRaycasts);
  EXPECT_TRUE(o.ActiveSelf()) << "hidden, never deactivated";
}

TEST_F(PortalScreensTest, TheHintShowsEachOfItsFramesForATenthOfASecondOverAndOver) {
  GameObject& o = t->CreateObject("hintScreen");
  o.AddComponent<CanvasGroup>();
  Image& icon = o.CreateChild("hintIcon").AddComponent<Image>();
  auto& hint = o.AddComponent<HintScreen>();
  hint.icon = &icon;
  for (int i = 0; i < 3; ++i) hint.sprites.push_back(Sprite::Create(std::make_shared<Texture>(2, 2)));
  // The frame on show at each frame of the player, and when it changed.
  std::vector<std::pair<int, double>> changes;
  for (int frame = 0; frame < 60; ++frame) {
    t.RunFrames(1);
    int shown = -1;
    for (int i = 0; i < 3; ++i)
      if (icon.sprite == hint.sprites[static_cast<size_t>(i)]) shown = i;
    if (changes.empty() || changes.back().first != shown) changes.emplace_back(shown, t.Now());
  }
  ASSERT_GE(changes.size(), 7u);
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].first, static_cast<int>(i % 3)) << i;
    if (i > 0) {
      EXPECT_NEAR(changes[i].second - changes[i - 1].second, 0.1, 1.5 / 60) << "no pause at " << i;
    }
  }

  // Stopped, it stays on its frame; an empty set shows nothing and ends at once.
  hint.StopAnimation();
  const auto* last = icon.sprite.get();
  t.RunSeconds(0.5);
  EXPECT_EQ(icon.sprite.get(), last);
  hint.sprites.clear();
  icon.sprite = nullptr;
  hint.StartAnimation();
  t.RunSeconds(0.5);
  EXPECT_EQ(icon.sprite, nullptr);
}
