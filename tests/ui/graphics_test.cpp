// Draw lists: fill geometry (horizontal, vertical, radial sweeps by area and side), nine
// slices, preserved aspect, nested canvas-group alpha, hierarchy order and mask clipping.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/ui_system.h"
#include "tests/ui/ui_fixture.h"

using namespace Terrace;
using Terrace::Testing::UiFixture;

namespace {

// Area and centroid of a draw list's triangles.
struct Coverage {
  // In square screen units. Both fields keep their zero defaults when the list has no triangles,
  // so a centroid of (0, 0) alone does not prove that something was drawn there.
  float area = 0;
  Vector2 centroid{0, 0};
};
// Sums triangles independently, so overlapping ones would count twice. An area check that comes
// out right therefore also speaks against overdraw in the fill geometry.
Coverage CoverageOf(const UiDrawList& list) {
  Coverage c;
  const auto& v = list.Vertices();
  const auto& idx = list.Indices();
  Vector2 weighted{0, 0};
  // Writing the test as i + 2 < size avoids subtracting from an unsigned size, which would wrap
  // round for an empty list. It also skips an incomplete last triple.
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    const Vector2 a = v[idx[i]].position, b = v[idx[i + 1]].position, d = v[idx[i + 2]].position;
    // Half the cross product of two edges. The absolute value makes the result independent of
    // winding, so clockwise and anticlockwise sweeps can be measured alike.
    const float area = std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
    c.area += area;
    // A triangle's centroid is the mean of its corners. Weighting by area keeps thin slivers from
    // pulling the overall centroid as much as large triangles do.
    weighted += area * (a + b + d) / 3.0f;
  }
  if (c.area > 0) c.centroid = weighted / c.area;
  return c;
}

class GraphicsTest : public UiFixture {
 protected:
  // A 200x200 image at the screen's centre (440..640, 860..1060).
  Image& Square() {
    // Both anchors sit on the same point, so the size given is the rectangle's actual size. On the
    // 1080x1920 screen the centre is (540, 960), and 100 to either side gives the bounds above.
    GameObject& o = Add("Image", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200});
    return o.AddComponent<Image>();
  }
};

// Corner 0 of the quad is the lower left and corner 2 the upper right, so those two fix both
// rectangle and texture range. Worked case: Right at 0.25 keeps 50 of 200 units, from 640 - 50 =
// 590, and the texture starts at 1 - 0.25 = 0.75.
TEST_F(GraphicsTest, LinearFillsCutTheQuadAndItsTextureCoordinates) {
  Image& image = Square();
  image.type = ImageType::Filled;
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    Vector2 lo, hi, uvLo, uvHi;
  } cases[] = {
      {FillMethod::Horizontal, FillOrigin::Left, 0.25f, {440, 860}, {490, 1060}, {0, 0}, {0.25f, 1}},
      {FillMethod::Horizontal, FillOrigin::Right, 0.25f, {590, 860}, {640, 1060}, {0.75f, 0}, {1, 1}},
      {FillMethod::Vertical, FillOrigin::Bottom, 0.5f, {440, 860}, {640, 960}, {0, 0}, {1, 0.5f}},
      {FillMethod::Vertical, FillOrigin::Top, 0.1f, {440, 1040}, {640, 1060}, {0, 0.9f}, {1, 1}},
  };
  for (const auto& c : cases) {
    image.fillMethod = c.method;
    image.fillOrigin = c.origin;
    image.fillAmount = c.amount;
    const UiDrawList& list = canvas->BuildDrawList();
    // Stops the test here on a wrong count, because the lines below index the vertices without a
    // check.
    ASSERT_EQ(list.Vertices().size(), 4u);
    const auto& v = list.Vertices();
    EXPECT_NEAR(v[0].position.x, c.lo.x, 0.01f);
    EXPECT_NEAR(v[0].position.y, c.lo.y, 0.01f);
    EXPECT_NEAR(v[2].position.x, c.hi.x, 0.01f);
    EXPECT_NEAR(v[2].position.y, c.hi.y, 0.01f);
    EXPECT_NEAR(v[0].uv.x, c.uvLo.x, 1e-4f);
    EXPECT_NEAR(v[0].uv.y, c.uvLo.y, 1e-4f);
    EXPECT_NEAR(v[2].uv.x, c.uvHi.x, 1e-4f);
    EXPECT_NEAR(v[2].uv.y, c.uvHi.y, 1e-4f);
  }
  // An empty fill must emit nothing at all, not a quad of zero width.
  image.fillAmount = 0;
  EXPECT_TRUE(canvas->BuildDrawList().Vertices().empty());
}

TEST_F(GraphicsTest, RadialFillCoversItsShareOfTheSquareOnTheSweptSide) {
  Image& image = Square();
  image.type = ImageType::Filled;
  image.fillMethod = FillMethod::Radial360;
  image.fillOrigin = FillOrigin::RadialBottom;
  // At multiples of an eighth the swept area is exactly that share of the square.
  for (float amount : {0.125f, 0.25f, 0.5f, 0.625f, 0.875f, 1.0f}) {
    image.fillAmount = amount;
    const Coverage c = CoverageOf(canvas->BuildDrawList());
    // The full square is 200 x 200 = 40000, so an eighth is 5000: the triangle between the centre,
    // an edge's midpoint and a corner. Other amounts would cut an edge at a slant and not give a
    // proportional area.
    EXPECT_NEAR(c.area, 40000 * amount, 1.0f) << amount;
  }
  // A quarter from the bottom, clockwise, is the lower-left quarter; anticlockwise the lower-right.
  image.fillAmount = 0.25f;
  Coverage cw = CoverageOf(canvas->BuildDrawList());
  // That quarter spans 440..540 by 860..960, so its centroid should lie near (490, 910). Comparing
  // with the square's centre is enough to tell the four quarters apart.
  EXPECT_LT(cw.centroid.x, 540);
  EXPECT_LT(cw.centroid.y, 960);
  image.fillClockwise = false;
  Coverage ccw = CoverageOf(canvas->BuildDrawList());
  EXPECT_GT(ccw.centroid.x, 540);
  EXPECT_LT(ccw.centroid.y, 960);
  // Half from the top, clockwise, is the right half.
  image.fillOrigin = FillOrigin::RadialTop;
  image.fillClockwise = true;
  image.fillAmount = 0.5f;
  Coverage half = CoverageOf(canvas->BuildDrawList());
  // The right half spans x 540..640, whose middle is 590, while y stays at the square's centre.
  EXPECT_NEAR(half.centroid.x, 590, 0.5f);
  EXPECT_NEAR(half.centroid.y, 960, 0.5f);
  // Every vertex stays inside the rectangle.
  for (const auto& v : canvas->DrawList().Vertices()) {
    EXPECT_GE(v.position.x, 440 - 0.01f);
    EXPECT_LE(v.position.x, 640 + 0.01f);
  }
}

TEST_F(GraphicsTest, SlicedImageKeepsItsBordersAndStretchesTheMiddle) {
  Image& image = Square();
  auto texture = std::make_shared<Texture>(64, 64);
  image.sprite = Sprite::Create(texture);
  image.sprite->border = {16, 8, 16, 8};
  image.type = ImageType::Sliced;
  const UiDrawList& list = canvas->BuildDrawList();
  // Nine patches with four vertices of their own; neighbours share none, which is what lets the
  // checks below address a patch as index times four.
  ASSERT_EQ(list.Vertices().size(), 9u * 4);
  // The lower-left patch is the border's size on screen and in the texture.
  const auto& v = list.Vertices();
  EXPECT_NEAR(v[2].position.x - v[0].position.x, 16, 0.01f);
  EXPECT_NEAR(v[2].position.y - v[0].position.y, 8, 0.01f);
  EXPECT_NEAR(v[2].uv.x, 16.0f / 64, 1e-5f);
  EXPECT_NEAR(v[2].uv.y, 8.0f / 64, 1e-5f);
  // The middle patch spans what is left.
  const size_t middle = 4 * 4;
  // Patch 4 is the centre of the 3x3 grid. Its width is 200 less the two 16-unit borders, so 168.
  EXPECT_NEAR(v[middle + 2].position.x - v[middle].position.x, 200 - 32, 0.01f);
  image.fillCenter = false;
  EXPECT_EQ(canvas->BuildDrawList().Vertices().size(), 8u * 4);
  // Borders wider than the rectangle shrink in proportion instead of overlapping.
  RectOf(image.gameObject()).sizeDelta = {16, 200};
  const auto& narrow = canvas->BuildDrawList().Vertices();
  for (const auto& p : narrow) EXPECT_LE(p.position.x, 540 + 8 + 0.01f);
}

TEST_F(GraphicsTest, PreserveAspectFitsTheSpriteInsideTheRectangle) {
  Image& image = Square();
  image.sprite = Sprite::Create(std::make_shared<Texture>(100, 50));
  image.preserveAspect = true;
  const auto& v = canvas->BuildDrawList().Vertices();
  ASSERT_EQ(v.size(), 4u);
  // The texture is twice as wide as high, so the 200-unit width is the limit and the height
  // becomes 100. Centred on 960, the image starts at 910.
  EXPECT_NEAR(v[2].position.x - v[0].position.x, 200, 0.01f);
  EXPECT_NEAR(v[2].position.y - v[0].position.y, 100, 0.01f);
  EXPECT_NEAR(v[0].position.y, 910, 0.01f);  // centred by the pivot
}

TEST_F(GraphicsTest, NestedGroupsMultiplyAlphaAndAZeroGroupHidesItsSubtree) {
  GameObject& outer = Add("Outer", {0, 0}, {1, 1}, {0, 0});
  outer.AddComponent<CanvasGroup>().alpha = 0.5f;
  GameObject& inner = Add(outer, "Inner", {0, 0}, {1, 1}, {0, 0});
  CanvasGroup& innerGroup = inner.AddComponent<CanvasGroup>();
  innerGroup.alpha = 0.5f;
  Image& image = Add(inner, "Image").AddComponent<Image>();
  image.color = {1, 1, 1, 0.8f};
  const auto& v = canvas->BuildDrawList().Vertices();
  ASSERT_EQ(v.size(), 4u);
  // 0.5 x 0.5 from the groups times the image's own 0.8. GroupAlpha below leaves the image's
  // colour out and gives 0.25.
  EXPECT_NEAR(v[0].color.a, 0.2f, 1e-6f);
  EXPECT_NEAR(GroupAlpha(image.gameObject()), 0.25f, 1e-6f);
  innerGroup.SetEnabled(false);  // a disabled group does not count
  EXPECT_NEAR(canvas->BuildDrawList().Vertices()[0].color.a, 0.4f, 1e-6f);
  // The group has to be enabled again first, since a disabled one is ignored and its zero alpha
  // would hide nothing.
  innerGroup.SetEnabled(true);
  innerGroup.alpha = 0;
  EXPECT_TRUE(canvas->BuildDrawList().Vertices().empty());
}

TEST_F(GraphicsTest, HierarchyOrderInactiveObjectsAndMasks) {
  Image& back = Add("Back").AddComponent<Image>();
  back.color = {1, 0, 0, 1};
  GameObject& holder = Add("Holder", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100});
  holder.AddComponent<RectMask>();
  Image& child = Add(holder, "Child", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400}).AddComponent<Image>();
  child.color = {0, 1, 0, 1};
  RawImage& front = Add("Front").AddComponent<RawImage>();
  front.color = {0, 0, 1, 1};
  front.uvRect = {0.5f, 0, 0.5f, 1};

  const UiDrawList& list = canvas->BuildDrawList();
  // Three quads of four vertices: the holder has a mask but no graphic, so it adds none. Vertices
  // 0, 4 and 8 therefore begin the back, child and front quads, told apart by colour.
  ASSERT_EQ(list.Vertices().size(), 12u);
  EXPECT_EQ(list.Vertices()[0].color, (Vector4{1, 0, 0, 1}));
  EXPECT_EQ(list.Vertices()[4].color, (Vector4{0, 1, 0, 1}));
  EXPECT_EQ(list.Vertices()[8].color, (Vector4{0, 0, 1, 1}));
  EXPECT_FLOAT_EQ(list.Vertices()[8].uv.x, 0.5f);
  // The masked child is clipped to the holder's 100x100 on screen.
  ASSERT_EQ(list.Commands().size(), 3u);
  const ScissorRect& s = list.Commands()[1].scissor;
  EXPECT_TRUE(s.enabled);
  // The holder is 100 wide and high about (540, 960), hence 490 and 910. The child's own 400x400
  // size must not show up here.
  EXPECT_EQ(s.x, 490);
  EXPECT_EQ(s.y, 910);
  EXPECT_EQ(s.width, 100);
  EXPECT_EQ(s.height, 100);
  // Clipping ends with the holder's subtree, so a later sibling draws unclipped.
  EXPECT_FALSE(list.Commands()[2].scissor.enabled);

  holder.SetActive(false);
  EXPECT_EQ(canvas->BuildDrawList().Vertices().size(), 8u);
  canvasObject->SetActive(false);
  UiDrawList overlay;
  // Goes through the UI system instead of the canvas, as that is where an inactive canvas has to
  // be left out.
  UiSystem::Of(player).BuildOverlay(overlay);
  EXPECT_TRUE(overlay.Vertices().empty());
}

}  // namespace

#if __has_include("engine/render/ui_overlay.h")
#include "engine/render/ui_overlay.h"

namespace {

TEST_F(GraphicsTest, RootCanvasesSubmitToTheRenderersOverlayBySortOrder) {
  Image& low = Square();
  low.color = {1, 0, 0, 1};
  GameObject& top = player.CreateObject("Popup");
  top.AddComponent<Canvas>().sortOrder = 3;
  // Anchors at opposite corners with no extra size make the image fill the popup's whole canvas.
  Add(top, "Dim", {0, 0}, {1, 1}, {0, 0}).AddComponent<Image>().color = {0, 0, 0, 0.5f};
  auto overlay = std::make_shared<UiOverlay>();
  player.services().Provide(overlay);  // as the renderer does when it is installed
  tp.RunFrames(1);                     // the UI links to it at the next frame
  // Raised by hand in place of a rendered frame. The lists are read after it, once the UI has had
  // its chance to submit them.
  overlay->beforeRender.Raise();
  auto lists = overlay->Lists();
  ASSERT_EQ(lists.size(), 2u);
  // The lower sort order comes first, so the popup's half-transparent black is drawn over the red
  // square.
  EXPECT_EQ(lists[0]->Vertices()[0].color, (Vector4{1, 0, 0, 1}));
  EXPECT_EQ(lists[1]->Vertices()[0].color, (Vector4{0, 0, 0, 0.5f}));
}

}  // namespace
#endif
