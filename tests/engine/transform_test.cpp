// Transforms: hierarchy, world and local values, Euler angles in 0..360, look-at and
// point/direction conversions.
#include <gtest/gtest.h>

#include "engine/core/player.h"

using namespace Terrace;

namespace {

// Compares component by component. The default tolerance suits positions and unit vectors; the
// Euler test passes a wider 1e-3, since its values are degrees that went through a rotation.
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Boots an empty scene and makes no step, so the tests see transform values directly after each
// setter.
struct Fixture : testing::Test {
  Player player{std::make_unique<FixedStepClock>(1.0 / 60)};
  void SetUp() override {
    player.scenes().Register(0, "Start", [](Player&) {});
    player.Boot();
  }
};
using Transforms = Fixture;

TEST_F(Transforms, EulerAnglesAreReportedFrom0To360) {
  struct Case {
    Vector3 set, expected;
  };
  // Angles wrap by whole turns: -90 becomes 270, 370 becomes 10 and 720 becomes 0. The mixed case
  // {30, 45, 60} comes back unchanged only if setting and reading use the same axis order.
  const Case cases[] = {
      {{0, -90, 0}, {0, 270, 0}}, {{-10, 0, 0}, {350, 0, 0}}, {{0, 0, 370}, {0, 0, 10}},
      {{30, 45, 60}, {30, 45, 60}}, {{0, 720, 0}, {0, 0, 0}},
  };
  GameObject& o = player.CreateObject("o");
  for (const auto& c : cases) {
    o.transform().SetEulerAngles(c.set);
    Vector3 e = o.transform().EulerAngles();
    SCOPED_TRACE(testing::Message() << c.set.x << "," << c.set.y << "," << c.set.z);
    // The range is half open, so a full turn must be reported as 0 and not as 360.
    for (float v : {e.x, e.y, e.z}) {
      EXPECT_GE(v, 0.f);
      EXPECT_LT(v, 360.f);
    }
    ExpectNear(e, c.expected, 1e-3f);
  }
}

TEST_F(Transforms, ChildWorldValuesFollowTheParentAndSetParentCanKeepTheWorldPosition) {
  GameObject& parent = player.CreateObject("parent");
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetEulerAngles({0, 90, 0});
  parent.transform().SetLocalScale({2, 2, 2});
  GameObject& child = parent.CreateChild("child");
  child.transform().SetLocalPosition({0, 0, 1});
  // +z in the parent, turned 90° about y, becomes +x; scaled by 2.
  ExpectNear(child.transform().Position(), {12, 0, 0});
  ExpectNear(child.transform().Forward(), {1, 0, 0});
  ExpectNear(parent.transform().TransformPoint({0, 0, 1}), {12, 0, 0});
  ExpectNear(parent.transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  // A direction is turned but neither moved nor scaled: its length stays 1 although the parent's
  // scale is 2.
  ExpectNear(parent.transform().TransformDirection({0, 0, 1}), {1, 0, 0});

  GameObject& other = player.CreateObject("other");
  // Keeping the world position rewrites the local one. The new parent sits at the origin without
  // rotation or scale, so the local position becomes (12, 0, 0) as well.
  child.transform().SetParent(&other.transform(), WorldPositionStays::Yes);
  ExpectNear(child.transform().Position(), {12, 0, 0});
  child.transform().SetParent(&parent.transform(), WorldPositionStays::No);
  // With No, the local value (12, 0, 0) is carried over as it is and the child moves in the world:
  // turned and doubled under this parent, it lands at (10, 0, -24).
  ExpectNear(child.transform().LocalPosition(), {12, 0, 0});
  EXPECT_TRUE(child.transform().IsChildOf(parent.transform()));
}

TEST_F(Transforms, LookAtPointsForwardAtTheTarget) {
  GameObject& cam = player.CreateObject("cam");
  cam.transform().SetPosition({0, 0, -20});
  cam.transform().LookAt({0, 0, 0});
  ExpectNear(cam.transform().Forward(), {0, 0, 1});
  cam.transform().SetPosition({-9, 0, -17});
  cam.transform().LookAt({0, 0, 0});
  // The offset from (-9, 0, -17) to the origin is (9, 0, 17), normalized because Forward has unit
  // length. Camera and target share a height, so Up stays vertical.
  ExpectNear(cam.transform().Forward(), glm::normalize(Vector3{9, 0, 17}));
  ExpectNear(cam.transform().Up(), {0, 1, 0});
}

}  // namespace

namespace {
struct CacheFixture : testing::Test {
  Player player{std::make_unique<FixedStepClock>(1.0 / 60)};
  void SetUp() override {
    player.scenes().Register(0, "Start", [](Player&) {});
    player.Boot();
  }
};
}  // namespace

// World values are cached; every way of moving a transform or one above it refreshes
// the whole subtree.
TEST_F(CacheFixture, WorldValuesFollowEveryChangeAboveThemAfterBeingRead) {
  GameObject& a = player.CreateObject("a");
  GameObject& b = a.CreateChild("b");
  GameObject& c = b.CreateChild("c");
  c.transform().SetLocalPosition({0, 0, 1});
  ExpectNear(c.transform().Position(), {0, 0, 1});  // caches a, b and c

  a.transform().SetPosition({5, 0, 0});
  ExpectNear(c.transform().Position(), {5, 0, 1});
  b.transform().SetLocalRotation(Math::Euler(0, 90, 0));
  // The turn sends c's offset from +z to +x, which gives 5 + 1 = 6.
  ExpectNear(c.transform().Position(), {6, 0, 0});
  a.transform().SetLocalScale({2, 2, 2});
  // The scale on a doubles that offset, giving 5 + 2 = 7.
  ExpectNear(c.transform().Position(), {7, 0, 0});
  // This sets the world rotation, so the offset points along +z again but keeps its doubled
  // length.
  b.transform().SetRotation(Math::Euler(0, 0, 0));
  ExpectNear(c.transform().Position(), {5, 0, 2});

  GameObject& other = player.CreateObject("other");
  other.transform().SetPosition({0, 100, 0});
  // b keeps its local position of zero under the new parent. The scale of 2 came from a and no
  // longer applies, so c is 1 away from b again.
  b.transform().SetParent(&other.transform(), WorldPositionStays::No);
  ExpectNear(c.transform().Position(), {0, 100, 1});
  a.transform().SetPosition({-5, 0, 0});  // no longer above c
  ExpectNear(c.transform().Position(), {0, 100, 1});
  // A null parent makes b a root object, back at its local position, the origin.
  b.transform().SetParent(nullptr, WorldPositionStays::No);
  ExpectNear(c.transform().Position(), {0, 0, 1});
  b.transform().Translate({1, 0, 0});
  ExpectNear(c.transform().Position(), {1, 0, 1});
}
