// Fading groups and graphics: the alpha reaches its end after the time and not before,
// input switches as the fade starts, a new fade of a group stops the earlier one, the
// fade ends with its owner; the frosted cover takes the touches on it while shown.
#include <gtest/gtest.h>

#include "common/ui_kit/blur_cover.h"
#include "common/ui_kit/canvas_fade.h"
#include "common/ui_kit/ui_builder.h"
#include "common/ui_kit/ui_slots.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/support/test_player.h"

namespace {

using namespace Terrace;

// Fades run on a headless player that advances in steps of 0.05 s, so the tests can stop partway
// through and look at the alpha, the input flags and the completion callbacks. Each fade has an
// owner object and a target, which may differ, and the tests use that to end the owner while the
// target lives on. Run times stay clear of the exact end of a fade, so a step more or less does
// not matter.
struct CanvasFadeTest : ::testing::Test {
  Testing::TestPlayer t{0.05};
  GameObject* canvas = nullptr;
  void SetUp() override {
    t->screen().width = 1080;
    t->screen().height = 1920;
    canvas = &Ui::MakeCanvas(t.player(), "Canvas").gameObject();
  }
};

TEST_F(CanvasFadeTest, AGroupFadeSwitchesInputAtOnceAndReachesItsAlphaAfterItsTime) {
  struct Case {
    float from, to, seconds;
    GroupInput input;
    bool interactableAfter;
  };
  const Case cases[] = {
      {0, 1, 0.5f, GroupInput::Accept, true},
      {1, 0, 0.5f, GroupInput::Ignore, false},
      {1, 0, 0.25f, GroupInput::Keep, false},  // starts not interactable below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    GameObject& screen = Ui::MakeRect(*canvas, "screen").gameObject();
    CanvasGroup& group = Ui::AddGroup(screen, c.from);
    // Accept and Ignore start from the opposite of the flags they must set, so the checks cannot
    // pass by accident. Keep starts with both off and must leave them off.
    group.interactable = group.blocksRaycasts = c.input == GroupInput::Ignore;
    int done = 0;
    Ui::FadeGroup(screen, group, c.to, c.seconds, c.input, [&] { ++done; });
    // No frame has run since the call, so the flags must have been set by FadeGroup itself.
    EXPECT_EQ(group.interactable, c.interactableAfter);
    EXPECT_EQ(group.blocksRaycasts, c.interactableAfter);
    // Stops 0.1 s before the end, then runs 0.15 s more. For the 0.25 s fade that is a look at
    // 0.15 s and another at 0.3 s, just past the end.
    t.RunSeconds(c.seconds - 0.1);
    EXPECT_GT(group.alpha, std::min(c.from, c.to));
    EXPECT_LT(group.alpha, std::max(c.from, c.to));
    EXPECT_EQ(done, 0);
    t.RunSeconds(0.15);
    EXPECT_FLOAT_EQ(group.alpha, c.to);
    EXPECT_EQ(done, 1);
    t->Destroy(screen);
    t.RunFrames(1);
  }
}

TEST_F(CanvasFadeTest, ANewFadeOfAGroupStopsTheEarlierOneWithoutItsCompletion) {
  GameObject& screen = Ui::MakeRect(*canvas, "screen").gameObject();
  CanvasGroup& group = Ui::AddGroup(screen, 0);
  bool firstDone = false, secondDone = false;
  Ui::FadeGroup(screen, group, 1, 0.5f, GroupInput::Accept, [&] { firstDone = true; });
  t.RunSeconds(0.2);
  Ui::FadeGroup(screen, group, 0, 0.25f, GroupInput::Ignore, [&] { secondDone = true; });
  // This brings the total to 0.7 s, beyond the 0.5 s at which the first fade would have finished,
  // so its callback would have shown by now had it kept running.
  t.RunSeconds(0.5);
  EXPECT_FLOAT_EQ(group.alpha, 0);
  EXPECT_FALSE(firstDone);
  EXPECT_TRUE(secondDone);
}

TEST_F(CanvasFadeTest, AFadeEndsWithItsOwnerAndAGraphicFadesItsColourAlpha) {
  GameObject& screen = Ui::MakeRect(*canvas, "screen").gameObject();
  CanvasGroup& group = Ui::AddGroup(screen, 0);
  // The owner is separate from the faded screen, so the group survives and its alpha can still be
  // read after the owner is destroyed.
  GameObject& owner = t->CreateObject("owner");
  Ui::FadeGroup(owner, group, 1, 0.5f);
  Text& label = Ui::MakeLabel(*canvas, "label", "hi", 40, {1, 1, 1, 0});
  Ui::FadeGraphic(label, label, 1, 0.5f);
  t.RunSeconds(0.2);
  t->Destroy(owner);
  t.RunSeconds(0.5);
  // The group stays partway, while the label, which owns its own fade, reaches full alpha in the
  // same time.
  EXPECT_GT(group.alpha, 0);
  EXPECT_LT(group.alpha, 1);
  EXPECT_FLOAT_EQ(label.color.w, 1);
}

TEST_F(CanvasFadeTest, TheFrostedCoverCatchesTouchesWhileShownAndLetsThemThroughWhenHidden) {
  int clicks = 0;
  Button& button = Ui::MakeButton(*canvas, "under", "Tap", UiStyle{});
  Ui::Place(RectOf(button.gameObject()), {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200});
  Ui::OnClick(button, [&] { ++clicks; });
  // Made after the button on the same canvas, so it lies over it and gets the tap first.
  Ui::BlurCover cover = Ui::MakeBlurCover(*canvas, "blur", UiStyle{}, "Share your name to see the table");
  ASSERT_NE(cover.group, nullptr);
  ASSERT_NE(cover.message, nullptr);
  EXPECT_EQ(cover.message->text, "Share your name to see the table");
  t.RunFrames(1);
  t.Tap({540, 960});
  t.RunFrames(1);
  EXPECT_EQ(clicks, 0);
  Ui::FadeGroup(cover.group->gameObject(), *cover.group, 0, 0.25f, GroupInput::Ignore);
  t.RunSeconds(0.3);
  // The same point as before: only the cover's state has changed, so the click now reaches the
  // button.
  t.Tap({540, 960});
  t.RunFrames(1);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
