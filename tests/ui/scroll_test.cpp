// Scroll views and the recycling list: dragging, springing back, inertia, normalized
// position, rows made only for what is visible and reused while scrolling, fill indices,
// and the pull-to-load event. Also the aspect-ratio fitter and the 2D trigger areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_trigger_area.h"
#include "tests/ui/ui_fixture.h"

using namespace Terrace;
using Terrace::Testing::UiFixture;

namespace {

class ScrollTest : public UiFixture {
 protected:
  ScrollRect* scroll = nullptr;
  RecyclingList* list = nullptr;
  GameObject* view = nullptr;
  int made = 0;
  std::vector<std::pair<int, GameObject*>> fills;
  Subscription fillSub;

  void SetUp() override {
    UiFixture::SetUp();
    player.CreateObject("EventSystem").AddComponent<EventSystem>();
    // A 600-unit-high view in the middle of the screen: 5 rows of 120 are visible.
    view = &Add("View", {0.5f, 0.5f}, {0.5f, 0.5f}, {800, 600});
    view->AddComponent<Image>();
    view->AddComponent<RectMask>();
    scroll = &view->AddComponent<ScrollRect>();
    GameObject& content = Add(*view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1});
    scroll->content = RectOf(content);
    list = &view->AddComponent<RecyclingList>();
    list->rowHeight = 120;
    list->rowFactory = [this](RectTransform& parent) -> GameObject& {
      ++made;
      GameObject& row = parent.gameObject().CreateChild("Row");
      row.AddComponent<Image>();
      return row;
    };
    fillSub = list->FillItem.Subscribe([this](int index, GameObject& row) { fills.emplace_back(index, &row); });
    tp.RunFrames(1);
  }
  float ContentY() { return scroll->content->AnchoredPosition().y; }
  std::vector<int> Visible() { return list->VisibleIndices(); }
};

TEST_F(ScrollTest, OnlyVisibleRowsAreMadeAndFilled) {
  list->InitData(100);
  EXPECT_EQ(Visible(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(made, 5);
  ASSERT_EQ(fills.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(fills[static_cast<size_t>(i)].first, i);
  EXPECT_NEAR(scroll->content->Size().y, 12000, 0.01f);
  // Row 3 sits 360 below the content's top.
  auto [lo, hi] = ScreenBounds(*list->RowFor(3));
  EXPECT_NEAR(hi.y, 960 + 300 - 360, 0.01f);
  EXPECT_NEAR(hi.y - lo.y, 120, 0.01f);
}

TEST_F(ScrollTest, ScrollingReusesRowObjectsAndFillsTheIncomingIndices) {
  list->InitData(100);
  std::set<GameObject*> original;
  for (int i : Visible()) original.insert(list->RowFor(i));
  fills.clear();
  // Scroll down by 250 units: rows 2..7 are visible (row 2 partly).
  scroll->content->SetAnchoredPosition({0, 250});
  tp.RunFrames(1);
  EXPECT_EQ(Visible(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
  std::set<int> filled;
  for (auto& [index, row] : fills) filled.insert(index);
  EXPECT_EQ(filled, (std::set<int>{5, 6, 7}));
  // Rows 0 and 1 were handed over; one more object was needed for six visible rows.
  EXPECT_EQ(made, 6);
  int reused = 0;
  for (auto& [index, row] : fills) reused += static_cast<int>(original.count(row));
  EXPECT_EQ(reused, 2);
  // A long scroll keeps the object count at what one screen needs.
  for (int step = 0; step < 40; ++step) {
    scroll->content->SetAnchoredPosition({0, 250.0f + 200.0f * static_cast<float>(step)});
    tp.RunFrames(1);
  }
  EXPECT_LE(list->RowObjectCount(), 7);
  // Every visible row shows its index at its place.
  for (int i : Visible()) {
    auto [lo, hi] = ScreenBounds(*list->RowFor(i));
    EXPECT_NEAR(hi.y, 1260 - (120.0f * static_cast<float>(i) - ContentY()), 0.05f) << i;
  }
  // Fewer rows than fit: only those, and the parked ones are inactive.
  fills.clear();
  list->InitData(2);
  tp.RunFrames(1);
  EXPECT_EQ(Visible(), (std::vector<int>{0, 1}));
  int active = 0;
  for (Transform* child : scroll->content->transform().Children()) active += child->gameObject().ActiveSelf();
  EXPECT_EQ(active, 2);
}

TEST_F(ScrollTest, DragMovesTheContentAndItSpringsBackPastTheEnds) {
  list->InitData(20);  // 2400 units of content, 1800 hidden
  tp.Swipe({540, 960}, {540, 1160}, 0.2);  // drag up 200 px = 200 units
  EXPECT_GT(ContentY(), 150);
  tp.RunSeconds(5);  // coasting stops
  EXPECT_GT(ContentY(), 200);
  EXPECT_LE(ContentY(), 1800.01f);
  EXPECT_NEAR(scroll->Velocity().y, 0, 1e-3f);
  // Pulling down past the top: the content follows less than the finger and springs back.
  scroll->SetNormalizedPosition({0, 1});
  EXPECT_NEAR(ContentY(), 0, 0.01f);
  tp.Down({540, 960});
  tp.RunFrames(1);
  for (int i = 1; i <= 10; ++i) {
    tp.Move({540, 960 - 40.0f * static_cast<float>(i)});
    tp.RunFrames(1);
  }
  EXPECT_LT(ContentY(), -50);
  EXPECT_GT(ContentY(), -400);  // rubber band
  tp.Up({540, 560});
  tp.RunSeconds(1.5);
  EXPECT_NEAR(ContentY(), 0, 0.5f);
  EXPECT_NEAR(scroll->NormalizedPosition().y, 1, 1e-3f);
  scroll->SetNormalizedPosition({0, 0});
  EXPECT_NEAR(ContentY(), 1800, 0.01f);
  scroll->movementType = ScrollMovement::Clamped;
  tp.Swipe({540, 960}, {540, 1300}, 0.1);
  EXPECT_NEAR(ContentY(), 1800, 0.01f);
}

TEST_F(ScrollTest, PullingPastTheLastRowRaisesPullToLoadOnce) {
  list->InitData(8);  // 960 units, 360 hidden
  std::vector<PullDirection> pulls;
  auto sub = list->PullToLoad.Subscribe([&](PullDirection d) { pulls.push_back(d); });
  scroll->SetNormalizedPosition({0, 0});  // at the end
  tp.RunFrames(1);
  tp.Swipe({540, 700}, {540, 760}, 0.1);  // a small pull (the view spans 660..1260): not enough
  EXPECT_TRUE(pulls.empty());
  tp.RunSeconds(1);
  tp.Swipe({540, 700}, {540, 1250}, 0.2);  // a long pull up past the end
  ASSERT_EQ(pulls.size(), 1u);
  EXPECT_EQ(pulls[0], PullDirection::Bottom);
  tp.RunSeconds(1);
  scroll->SetNormalizedPosition({0, 1});
  tp.Swipe({540, 1250}, {540, 700}, 0.2);  // and down past the top
  ASSERT_EQ(pulls.size(), 2u);
  EXPECT_EQ(pulls[1], PullDirection::Top);
}

using FitterTest = UiFixture;

TEST_F(FitterTest, AspectRatioModesFollowTheParent) {
  GameObject& o = Add("Photo", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 100});
  AspectRatioFitter& fit = o.AddComponent<AspectRatioFitter>();
  fit.aspectRatio = 2;
  struct Case {
    AspectMode mode;
    Vector2 size;
  } cases[] = {
      {AspectMode::WidthControlsHeight, {400, 200}},
      {AspectMode::FitInParent, {1080, 540}},
      {AspectMode::EnvelopeParent, {3840, 1920}},
  };
  for (const auto& c : cases) {
    fit.aspectMode = c.mode;
    EXPECT_NEAR(RectOf(o).Size().x, c.size.x, 0.01f);
    EXPECT_NEAR(RectOf(o).Size().y, c.size.y, 0.01f);
  }
  fit.aspectMode = AspectMode::HeightControlsWidth;
  RectOf(o).anchorMin = RectOf(o).anchorMax = {0.5f, 0.5f};
  RectOf(o).sizeDelta = {10, 300};
  EXPECT_NEAR(RectOf(o).Size().x, 600, 0.01f);
  fit.SetEnabled(false);
  RectOf(o).sizeDelta = {10, 300};
  EXPECT_NEAR(RectOf(o).Size().x, 10, 0.01f);
}

// Records trigger callbacks on the area's own object.
class TriggerRecorder : public Component, public UiTriggerHandler {
 public:
  std::vector<std::string>* out = nullptr;
  void OnUiTriggerEnter(UiTriggerArea& o) override { out->push_back("enter " + o.gameObject().name); }
  void OnUiTriggerStay(UiTriggerArea& o) override { out->push_back("stay " + o.gameObject().name); }
  void OnUiTriggerExit(UiTriggerArea& o) override { out->push_back("exit " + o.gameObject().name); }
};

using TriggerTest = UiFixture;

TEST_F(TriggerTest, EnterStayEachFixedStepAndExitFollowTheRotatingWheel) {
  player.time().fixedDeltaTime = 1.0f / 60;  // one fixed step per frame
  std::vector<std::string> seen;
  GameObject& frame = Add("Frame", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {400, 0});
  frame.AddComponent<UiTriggerArea>();
  frame.AddComponent<TriggerRecorder>().out = &seen;
  // A card on a wheel: 400 units right of the hub when the wheel is at 90 degrees.
  GameObject& wheel = Add("Wheel", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10});
  GameObject& card = Add(wheel, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {80, 120}, {0, 400});
  UiTriggerArea& cardArea = card.AddComponent<UiTriggerArea>();
  int cardEnters = 0;
  auto sub = cardArea.TriggerEnter.Subscribe([&](UiTriggerArea& other) { cardEnters += other.gameObject().name == "Frame"; });
  tp.RunFrames(2);
  EXPECT_TRUE(seen.empty());  // the card is at the top
  wheel.transform().SetLocalEulerAngles({0, 0, -90});  // the card turns to the right
  tp.RunFrames(3);
  EXPECT_EQ(seen, (std::vector<std::string>{"enter Card", "stay Card", "stay Card"}));
  EXPECT_EQ(cardEnters, 1);
  seen.clear();
  wheel.transform().SetLocalEulerAngles({0, 0, -150});
  tp.RunFrames(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"exit Card"}));
  // Disabling an area inside the frame ends the contact too.
  seen.clear();
  wheel.transform().SetLocalEulerAngles({0, 0, -90});
  tp.RunFrames(1);
  cardArea.SetEnabled(false);
  tp.RunFrames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"enter Card", "exit Card"}));
  // Destroying it while touching as well.
  cardArea.SetEnabled(true);
  tp.RunFrames(1);
  seen.clear();
  player.Destroy(card);
  tp.RunFrames(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"stay Card", "exit Card"}));
}

}  // namespace
