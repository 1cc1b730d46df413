// Rectangles: the canvas scaler, anchors and pivots at two screen sizes, offsets, local
// scale through the hierarchy, and positions that survive a resize after a direct move.
#include <gtest/gtest.h>

#include "engine/ui/canvas_scaler.h"
#include "engine/ui/ui_system.h"
#include "tests/ui/ui_fixture.h"

using namespace Terrace;
using Terrace::Testing::UiFixture;

namespace {

void ExpectNear(Vector2 actual, Vector2 expected, float tolerance = 0.01f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(CanvasScalerTest, ScaleFollowsWidthHeightOrTheirLogBlend) {
  struct Case {
    Vector2 screen;
    float match;
    float expected;
  } cases[] = {
      {{1080, 1920}, 0, 1},        {{540, 960}, 0, 0.5f},     {{2160, 3840}, 1, 2},
      {{1920, 1080}, 0, 1.7778f},  {{1920, 1080}, 1, 0.5625f}, {{1920, 1080}, 0.5f, 1},
      {{720, 1920}, 0, 0.6667f},   {{720, 1920}, 1, 1},
  };
  for (const auto& c : cases) {
    CanvasScaler s;
    s.matchWidthOrHeight = c.match;
    EXPECT_NEAR(s.ScaleFactor(c.screen), c.expected, 1e-3f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
  CanvasScaler constant;
  constant.mode = CanvasScaleMode::ConstantPixelSize;
  constant.scaleFactor = 2;
  EXPECT_EQ(constant.ScaleFactor({100, 100}), 2);
  CanvasScaler broken;
  broken.referenceResolution = {0, 0};
  EXPECT_EQ(broken.ScaleFactor({100, 100}), 1);
}

using LayoutTest = UiFixture;

TEST_F(LayoutTest, RootCanvasSpansTheScreenInReferenceUnits) {
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1);
  ExpectNear(RectOf(*canvasObject).Size(), {1080, 1920});
  SetScreen(540, 960);
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
  ExpectNear(RectOf(*canvasObject).Size(), {1080, 1920});
  auto [lo, hi] = ScreenBounds(*canvasObject);
  ExpectNear(lo, {0, 0});
  ExpectNear(hi, {540, 960});
}

TEST_F(LayoutTest, AnchorsAndPivotsPlaceRectanglesAtTwoScreenSizes) {
  GameObject& topRight = Add("TopRight", {1, 1}, {1, 1}, {200, 100}, {-20, -30}, {1, 1});
  GameObject& stretched = Add("Stretched", {0, 0}, {1, 1}, {0, 0});
  RectOf(stretched).Stretch(10, 20, 30, 40);
  GameObject& bottomBar = Add("BottomBar", {0, 0}, {1, 0}, {-100, 150}, {0, 0}, {0.5f, 0});
  GameObject& centred = Add("Centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 300}, {100, -50});

  struct Expect {
    GameObject* object;
    Vector2 lo, hi;
  };
  // 1080x1920: one unit per pixel.
  for (const Expect& e : {Expect{&topRight, {860, 1790}, {1060, 1890}}, Expect{&stretched, {10, 20}, {1050, 1880}},
                          Expect{&bottomBar, {50, 0}, {1030, 150}}, Expect{&centred, {490, 760}, {790, 1060}}}) {
    auto [lo, hi] = ScreenBounds(*e.object);
    ExpectNear(lo, e.lo);
    ExpectNear(hi, e.hi);
  }
  // 540x960: half a pixel per unit, same layout.
  SetScreen(540, 960);
  for (const Expect& e : {Expect{&topRight, {430, 895}, {530, 945}}, Expect{&stretched, {5, 10}, {525, 940}},
                          Expect{&bottomBar, {25, 0}, {515, 75}}, Expect{&centred, {245, 380}, {395, 530}}}) {
    auto [lo, hi] = ScreenBounds(*e.object);
    ExpectNear(lo, e.lo);
    ExpectNear(hi, e.hi);
  }
  // A landscape window matched on width: the canvas is 1080 x 607.5 units.
  SetScreen(1920, 1080);
  auto [lo, hi] = ScreenBounds(topRight);
  const float k = 1920.0f / 1080.0f;
  ExpectNear(hi, {1920 - 20 * k, 1080 - 30 * k}, 0.05f);
  ExpectNear(hi - lo, Vector2{200, 100} * k, 0.05f);
}

TEST_F(LayoutTest, OffsetsAndSizeSettersKeepTheOtherEdge) {
  GameObject& o = Add("Panel", {0, 0}, {1, 1}, {0, 0});
  RectTransform& r = RectOf(o);
  r.SetOffsetMin({40, 60});
  r.SetOffsetMax({-10, -20});
  ExpectNear(r.OffsetMin(), {40, 60});
  ExpectNear(r.OffsetMax(), {-10, -20});
  ExpectNear(r.Size(), {1080 - 50, 1920 - 80});
  auto [lo, hi] = ScreenBounds(o);
  ExpectNear(lo, {40, 60});
  ExpectNear(hi, {1070, 1900});

  GameObject& fixed = Add("Fixed", {0, 1}, {0, 1}, {100, 100}, {0, 0}, {0, 1});
  RectOf(fixed).SetSizeWithCurrentAnchors(RectAxis::Horizontal, 250);
  ExpectNear(RectOf(fixed).Size(), {250, 100});
  auto [flo, fhi] = ScreenBounds(fixed);
  ExpectNear(flo, {0, 1820});  // pivot at the top left: it grows right and keeps its top
  ExpectNear(fhi, {250, 1920});
}

TEST_F(LayoutTest, LocalScaleAndRotationCarryThroughTheHierarchy) {
  GameObject& parent = Add("Parent", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400});
  parent.transform().SetLocalScale({2, 2, 1});
  GameObject& child = Add(parent, "Child", {0, 0}, {0, 0}, {100, 50}, {0, 0}, {0, 0});
  auto [lo, hi] = ScreenBounds(child);
  // The parent's lower-left corner is at 540 - 400, 960 - 400 once doubled.
  ExpectNear(lo, {140, 560});
  ExpectNear(hi, {340, 660});

  parent.transform().SetLocalScale({1, 1, 1});
  parent.transform().SetLocalEulerAngles({0, 0, 90});
  Vector2 c[4];
  RectOf(child).ScreenCorners(c);
  // A quarter turn about the parent's centre maps the child's local (-200,-200) corner.
  ExpectNear(c[0], {540 + 200, 960 - 200}, 0.05f);
  EXPECT_TRUE(RectOf(child).ContainsScreenPoint({540 + 200 - 25, 960 - 200 + 50}));
  EXPECT_FALSE(RectOf(child).ContainsScreenPoint({540 - 200 + 50, 960 - 200 + 25}));
}

TEST_F(LayoutTest, DirectTransformMovesBecomeTheAnchoredPositionAndSurviveResizes) {
  GameObject& o = Add("Card", {1, 0}, {1, 0}, {100, 100}, {-100, 100});
  RectTransform& r = RectOf(o);
  ExpectNear(r.AnchoredPosition(), {-100, 100});
  // A tween moves the Transform directly, relative to the parent's pivot.
  Vector3 p = o.transform().LocalPosition();
  o.transform().SetLocalPosition({p.x - 50, p.y, p.z});
  ExpectNear(r.AnchoredPosition(), {-150, 100});
  // The screen narrows: the card stays 150 units from the right edge.
  SetScreen(720, 1920);
  const float k = 720.0f / 1080.0f;
  auto [lo, hi] = ScreenBounds(o);
  ExpectNear((lo + hi) * 0.5f, {720 - 150 * k, 100 * k}, 0.05f);
  // Changing anchors keeps the anchored position and moves the rectangle.
  r.SetAnchors({0, 0}, {0, 0});
  ExpectNear(r.AnchoredPosition(), {-150, 100});
  auto [lo2, hi2] = ScreenBounds(o);
  ExpectNear((lo2 + hi2) * 0.5f, Vector2{-150, 100} * k, 0.05f);
}

TEST_F(LayoutTest, SecondCanvasSortsAndNestedCanvasIsPartOfItsParent) {
  GameObject& top = player.CreateObject("Top");
  Canvas& topCanvas = top.AddComponent<Canvas>();
  topCanvas.sortOrder = 5;
  GameObject& nested = Add("Nested", {0, 0}, {1, 1}, {0, 0});
  nested.AddComponent<Canvas>().sortOrder = 100;
  EXPECT_FALSE(nested.GetComponent<Canvas>()->IsRootCanvas());
  auto roots = UiSystem::Of(player).RootCanvases();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0], canvas);
  EXPECT_EQ(roots[1], &topCanvas);
  // The nested one keeps its parent's layout instead of spanning the screen on its own.
  SetScreen(540, 960);
  auto [lo, hi] = ScreenBounds(nested);
  ExpectNear(lo, {0, 0});
  ExpectNear(hi, {540, 960});
}

}  // namespace

TEST_F(LayoutTest, AScriptFindsATapTargetByNameOrByPathThroughItsParents) {
  // Two cards with a child of the same name: the path picks the second one's.
  GameObject& first = Add("card0", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200}, {-300, 0});
  GameObject& second = Add("card1", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200}, {300, 0});
  Add(first, "winner", {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 50}, {0, 40});
  GameObject& secondWinner = Add(second, "winner", {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 50}, {0, 40});
  const float unit = canvas->ScaleFactor();  // pixels per reference unit
  auto byName = LocateUiObject(player, "winner");
  auto byPath = LocateUiObject(player, "card1/winner");
  ASSERT_TRUE(byName && byPath);
  EXPECT_NEAR(byName->x, 540 - 300 * unit, 1);
  EXPECT_NEAR(byPath->x, 540 + 300 * unit, 1);
  EXPECT_NEAR(byPath->y, 960 + 40 * unit, 1);
  EXPECT_FALSE(LocateUiObject(player, "card1/loser"));
  EXPECT_FALSE(LocateUiObject(player, "card9/winner"));
  secondWinner.SetActive(false);
  EXPECT_FALSE(LocateUiObject(player, "card1/winner")) << "an inactive target is not tapped";
}
