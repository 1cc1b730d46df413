// The toggle: taps flip it and report the new state, the check mark follows the state,
// setting it without notice, and taps that do not count (not interactable, disabled).
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/toggle.h"
#include "tests/ui/ui_fixture.h"

using namespace Terrace;
using Terrace::Testing::UiFixture;

namespace {

// Taps go through the real input path of a headless player to a toggle in the middle of the
// screen, and the tests compare its state, its check mark and the reported changes. SetUp builds
// the box, the mark over it and the subscription that fills changes, then runs one frame before
// the first tap. The toggle starts on, so the first tap turns it off.
class ToggleTest : public UiFixture {
 protected:
  Toggle* toggle = nullptr;
  Image* check = nullptr;
  std::vector<bool> changes;
  Subscription sub;
  const Vector2 centre{540, 960};

  void SetUp() override {
    UiFixture::SetUp();
    player.CreateObject("EventSystem").AddComponent<EventSystem>();
    // Anchored to the lower left corner, the box has its position in screen pixels, so the same
    // centre serves for placing it and for tapping it.
    GameObject& box = Add("Music", {0, 0}, {0, 0}, {160, 160}, centre);
    box.AddComponent<Image>();
    GameObject& mark = Add(box, "Checkmark", {0, 0}, {1, 1}, {0, 0});
    check = &mark.AddComponent<Image>();
    // The mark covers the whole box, so it is kept out of hit testing and taps land on the box
    // beneath.
    check->raycastTarget = false;
    toggle = &box.AddComponent<Toggle>();
    toggle->graphic = check;
    sub = toggle->OnValueChanged.Subscribe([this](bool on) { changes.push_back(on); });
    tp.RunFrames(1);
  }
};

TEST_F(ToggleTest, EachTapFlipsItShowsTheCheckMarkWhileOnAndReportsTheNewState) {
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(check->Enabled());
  tp.Tap(centre);
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_FALSE(check->Enabled());
  tp.Tap(centre);
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(check->Enabled());
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));
  // The box spans 460 to 620 across and 880 to 1040 up, so this point misses it.
  tp.Tap({100, 100});  // beside it
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(ToggleTest, SetIsOnReportsOnlyChangesAndWithoutNotifyReportsNothing) {
  toggle->SetIsOn(true);  // already on
  EXPECT_TRUE(changes.empty());
  toggle->SetIsOn(false);
  EXPECT_EQ(changes, (std::vector<bool>{false}));
  toggle->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(check->Enabled());
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_FALSE(check->Enabled());
  // Still only the entry from SetIsOn(false); both silent calls moved the check mark without
  // adding one.
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ToggleTest, TapsDoNotCountWhenItIsNotInteractableOrDisabled) {
  toggle->interactable = false;
  tp.Tap(centre);
  EXPECT_TRUE(toggle->IsOn());
  toggle->interactable = true;
  toggle->SetEnabled(false);
  tp.Tap(centre);
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(changes.empty());
  toggle->SetEnabled(true);
  // The same tap now works, which shows that the earlier two were ignored because of the flags and
  // not because they missed.
  tp.Tap(centre);
  EXPECT_FALSE(toggle->IsOn());
}

TEST_F(ToggleTest, ASwitchSetOffBeforeItsFirstFrameHidesItsCheckMark) {
  GameObject& box = Add("Sfx", {0, 0}, {0, 0}, {160, 160}, {200, 200});
  box.AddComponent<Image>();
  auto& mark = Add(box, "Checkmark").AddComponent<Image>();
  auto& sfx = box.AddComponent<Toggle>();
  sfx.graphic = mark;
  // Set before any frame has run, so the mark has to match the state once the first frame is over.
  sfx.SetIsOnWithoutNotify(false);
  tp.RunFrames(1);
  EXPECT_FALSE(mark.Enabled());
  tp.Tap({200, 200});
  EXPECT_TRUE(sfx.IsOn());
  EXPECT_TRUE(mark.Enabled());
}

}  // namespace
