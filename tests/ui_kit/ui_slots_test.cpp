// The UI kit's slot helpers: each places its picture by name, puts the feature's slot
// component on it, lets touches through or takes them as its kind says, and runs its
// action on a tap; the back button sits in the top-left corner.
#include <gtest/gtest.h>

#include <string>

#include "common/ui_kit/ui_builder.h"
#include "common/ui_kit/ui_slots.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/test_player.h"

namespace {

using namespace Terrace;

// Stands for a feature's ServerLoadImage / ServerLoadButton.
class FakeSlot final : public Component {};

enum class Kind { Image, Background, Button, Icon, Back };

// Builds a 1080 by 1920 canvas for each test and counts taps in clicks, which the button kinds
// raise through their action.
struct UiSlotsTest : ::testing::Test {
  Testing::TestPlayer t;
  GameObject* canvas = nullptr;
  int clicks = 0;

  void SetUp() override {
    t->screen().width = 1080;
    t->screen().height = 1920;
    canvas = &Ui::MakeCanvas(t.player(), "Canvas").gameObject();
  }
  // Gives all five helpers one signature so that a table can drive them. Background and Back take
  // no placement and ignore at, and the two picture kinds get no action, so clicks must stay at
  // zero for them.
  FakeSlot& Make(Kind kind, const std::string& name, const Ui::Placement& at) {
    auto count = [this] { ++clicks; };
    switch (kind) {
      case Kind::Image: return Ui::ImageSlot<FakeSlot>(*canvas, name, at);
      case Kind::Background: return Ui::BackgroundSlot<FakeSlot>(*canvas, name, UiStyle{});
      case Kind::Button: return Ui::ButtonSlot<FakeSlot>(*canvas, name, at, count);
      case Kind::Icon: return Ui::IconSlot<FakeSlot>(*canvas, name, at, count);
      case Kind::Back: return Ui::BackButton<FakeSlot>(*canvas, name, count);
    }
    // Reached only for a value outside the enum; it gives every path a return.
    return Ui::ImageSlot<FakeSlot>(*canvas, name, at);
  }
  // The centre of an object's rectangle in screen pixels.
  static Vector2 Centre(GameObject& o) {
    Vector2 c[4];
    RectOf(o).ScreenCorners(c);
    // Corners 0 and 2 are diagonally opposite, so their midpoint is the centre and their
    // difference is the size.
    return (c[0] + c[2]) * 0.5f;
  }
  static Vector2 Size(GameObject& o) {
    Vector2 c[4];
    RectOf(o).ScreenCorners(c);
    return glm::abs(c[2] - c[0]);
  }
};

TEST_F(UiSlotsTest, EachKindPlacesItsPictureCarriesTheSlotAndAnswersTouchesAsItShould) {
  struct Case {
    Kind kind;
    const char* name;
    Vector2 centre, size;  // expected, screen pixels (y up)
    bool takesTouches, preservesAspect;
    int clicksOnTap;
  };
  // Anchored to the top right corner (1080, 1920), so the centre lands at 1080 - 110 = 970 and
  // 1920 - 100 = 1820. The back button does not use it and is expected at its own place, 110
  // pixels in from the left and from the top.
  const Ui::Placement corner{.anchor = {1, 1}, .size = {130, 130}, .position = {-110, -100}};
  const Case cases[] = {
      {Kind::Image, "picture", {970, 1820}, {130, 130}, false, true, 0},
      {Kind::Background, "background", {540, 960}, {1080, 1920}, false, false, 0},
      {Kind::Button, "button", {970, 1820}, {130, 130}, true, true, 1},
      {Kind::Icon, "icon", {970, 1820}, {130, 130}, true, true, 1},
      {Kind::Back, "back", {110, 1810}, {150, 150}, true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSlot& slot = Make(c.kind, c.name, corner);
    GameObject& o = slot.gameObject();
    EXPECT_EQ(o.name, c.name);
    auto* image = o.GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    // One frame runs before the geometry is read and the tap is sent.
    t.RunFrames(1);
    EXPECT_NEAR(Centre(o).x, c.centre.x, 0.5f);
    EXPECT_NEAR(Centre(o).y, c.centre.y, 0.5f);
    EXPECT_NEAR(Size(o).x, c.size.x, 0.5f);
    EXPECT_NEAR(Size(o).y, c.size.y, 0.5f);
    EXPECT_EQ(image->raycastTarget, c.takesTouches);
    EXPECT_EQ(image->preserveAspect, c.preservesAspect);
    // Taking touches and having a Button go together: pictures and backgrounds have neither.
    EXPECT_EQ(o.GetComponent<Button>() != nullptr, c.takesTouches);
    clicks = 0;
    t.Tap(c.centre);
    t.RunFrames(1);
    EXPECT_EQ(clicks, c.clicksOnTap);
    // Three of the kinds share the same corner, so each object is removed, with a frame to finish,
    // before the next one is made and tapped there.
    t->Destroy(o);
    t.RunFrames(1);
  }
}

TEST_F(UiSlotsTest, APictureOverAnIconLetsTheTapThroughToIt) {
  // Measured from the middle of the screen, so the centre is (540, 960 - 200), the point tapped
  // below.
  const Ui::Placement at{.size = {300, 300}, .position = {0, -200}};
  Ui::IconSlot<FakeSlot>(*canvas, "icon", at, [this] { ++clicks; });
  Ui::ImageSlot<FakeSlot>(*canvas, "badge", at);  // drawn over the icon
  t.RunFrames(1);
  t.Tap({540, 760});
  t.RunFrames(1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiSlotsTest, ASpriteSwapButtonShowsItsPressedPictureAndAnIconKeepsItsOwn) {
  auto& button = *Ui::ButtonSlot<FakeSlot>(*canvas, "button", {}).GetComponent<Button>();
  // An icon can be made without an action; here only its look is examined.
  auto& icon = *Ui::IconSlot<FakeSlot>(*canvas, "icon", {}, nullptr).GetComponent<Button>();
  EXPECT_EQ(button.transition, SelectableTransition::SpriteSwap);
  EXPECT_NE(icon.transition, SelectableTransition::SpriteSwap);
  // Each button must tint or swap the Image on its own object, the one that the slot sits beside.
  EXPECT_EQ(button.targetGraphic.Get(), button.GetComponent<Image>());
  EXPECT_EQ(icon.targetGraphic.Get(), icon.GetComponent<Image>());
}

}  // namespace
