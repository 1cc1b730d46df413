// Rendering logic that needs no GPU: shapes, render state, camera maths, draw collection
// and ordering, the null backend, the overlay, trails and window sizing.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_scene.h"
#include "engine/render/render_service.h"
#include "engine/render/render_state.h"
#include "engine/render/shapes.h"
#include "engine/render/trail_renderer.h"
#include "engine/render/window/window.h"

namespace Terrace {
namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

// The expected extents are half sizes: a box of 1 x 2 x 3 has 0.5, 1, 1.5. The capsule's height of
// 3 gives 1.5, so its round ends are part of that height.
TEST(Shapes, AreValidAndWoundTheWayTheirNormalsPoint) {
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    Vector3 extents;
    int subMeshes;
  } cases[] = {
      {"plane", Shapes::Plane(4, 2, 3), {2, 0, 1}, 1},
      {"quad", Shapes::Quad(2, 1), {1, 0.5f, 0}, 1},
      {"box", Shapes::Box({1, 2, 3}), {0.5f, 1, 1.5f}, 1},
      {"sphere", Shapes::Sphere(0.5f), {0.5f, 0.5f, 0.5f}, 1},
      {"inverted sphere", Shapes::InvertedSphere(10), {10, 10, 10}, 1},
      {"cylinder", Shapes::Cylinder(0.5f, 2), {0.5f, 1, 0.5f}, 2},
      {"capsule", Shapes::Capsule(0.5f, 3), {0.5f, 1.5f, 0.5f}, 1},
      {"rounded panel", Shapes::RoundedPanel(2, 1, 0.25f), {1, 0.5f, 0}, 1},
  };
  for (const auto& c : cases) {
    const Mesh& m = *c.mesh;
    EXPECT_TRUE(m.Validate()) << c.name << ": " << m.Validate().ErrorText();
    EXPECT_EQ(m.SubMeshCount(), c.subMeshes) << c.name;
    ExpectNear(m.GetBounds().extents, c.extents, 1e-3f, c.name);
    // These two checks are fatal because the loops below index the normals with vertex indices.
    ASSERT_EQ(m.Normals().size(), m.Vertices().size()) << c.name;
    ASSERT_EQ(m.Uvs().size(), m.Vertices().size()) << c.name;
    size_t triangles = 0;
    for (int s = 0; s < m.SubMeshCount(); ++s) {
      const auto& t = m.Triangles(s);
      for (size_t i = 0; i + 2 < t.size(); i += 3, ++triangles) {
        const Vector3 a = m.Vertices()[t[i]], b = m.Vertices()[t[i + 1]], cc = m.Vertices()[t[i + 2]];
        // The cross product gives the side a triangle faces by its winding, and it must agree with
        // the summed vertex normals. Only the sign counts, since normals on curved shapes lean
        // away from the flat face. A triangle without area gives zero and fails too. The inverted
        // sphere passes the same check because its winding and its normals are both turned inward.
        const Vector3 face = glm::cross(b - a, cc - a);
        const Vector3 n = m.Normals()[t[i]] + m.Normals()[t[i + 1]] + m.Normals()[t[i + 2]];
        ASSERT_GT(glm::dot(face, n), 0) << c.name << " triangle " << i / 3;
      }
    }
    // Guards against a mesh without triangles, for which the loop above would check nothing.
    EXPECT_GT(triangles, 0u) << c.name;
    for (const auto& n : m.Normals()) ASSERT_NEAR(glm::length(n), 1, 1e-4f) << c.name;
  }
}

// The dot product of normal and position tells the direction on a sphere around the origin:
// positive points away from the centre, negative towards it. The panorama checks look at the
// vertices whose coordinates fall on the two known points and expect them at the radius, 3, along
// +z and +x.
TEST(Shapes, SpheresFaceOutwardOrInwardAndMapThePanoramaAhead) {
  auto outward = Shapes::Sphere(2), inward = Shapes::InvertedSphere(3);
  for (size_t i = 0; i < outward->Vertices().size(); ++i) {
    ASSERT_NEAR(glm::length(outward->Vertices()[i]), 2, 1e-4f);
    ASSERT_GT(glm::dot(outward->Normals()[i], outward->Vertices()[i]), 0);
  }
  for (size_t i = 0; i < inward->Vertices().size(); ++i) {
    const Vector3 p = inward->Vertices()[i];
    ASSERT_LT(glm::dot(inward->Normals()[i], p), 0);
    const Vector2 uv = inward->Uvs()[i];
    // On the equator, u = 0.5 is straight ahead and u = 0.75 to the right.
    if (std::abs(uv.y - 0.5f) < 1e-4f && std::abs(uv.x - 0.5f) < 1e-4f) ExpectNear(p, {0, 0, 3}, 1e-3f, "ahead");
    if (std::abs(uv.y - 0.5f) < 1e-4f && std::abs(uv.x - 0.75f) < 1e-4f) ExpectNear(p, {3, 0, 0}, 1e-3f, "right");
  }
}

// Each case starts from a valid quad with four vertices and breaks one rule: index 4 is one past
// the last vertex, two indices make no triangle, and the normal, uv and colour arrays hold 1, 5
// and 2 entries instead of 4. The last case shows that sub-meshes after the first are checked as
// well.
TEST(Mesh, ValidateFindsMismatchedArraysAndBadIndices) {
  struct Case {
    const char* what;
    std::function<void(Mesh&)> spoil;
  } cases[] = {
      {"index out of range", [](Mesh& m) { m.SetTriangles({0, 1, 4}); }},
      {"not triangles", [](Mesh& m) { m.SetTriangles({0, 1}); }},
      {"too few normals", [](Mesh& m) { m.SetNormals({{0, 0, -1}}); }},
      {"too many uvs", [](Mesh& m) { m.SetUvs(std::vector<Vector2>(5)); }},
      {"colour count", [](Mesh& m) { m.SetColors(std::vector<Vector4>(2)); }},
      {"second sub-mesh", [](Mesh& m) { m.SetTriangles({0, 1, 9}, 1); }},
  };
  for (const auto& c : cases) {
    auto mesh = Shapes::Quad();
    ASSERT_TRUE(mesh->Validate());
    // The version has to grow even when the new data is invalid, so the setters count changes
    // without judging them.
    const auto version = mesh->Version();
    c.spoil(*mesh);
    EXPECT_FALSE(mesh->Validate()) << c.what;
    EXPECT_GT(mesh->Version(), version) << c.what;
  }
}

TEST(Mesh, RecalculatedNormalsPointOutOfClockwiseFaces) {
  Mesh m;
  m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});  // clockwise seen from -z
  m.SetTriangles({0, 1, 2});
  // For this triangle the cross product of (0,1,0) and (1,0,0) is (0,0,-1), pointing to the side
  // from which the corners run clockwise.
  m.RecalculateNormals();
  ExpectNear(m.Normals()[0], {0, 0, -1}, 1e-5f, "normal");
}

// What a mesh collider is built from: every sub-mesh's triangles in one list, and the
// texture coordinates only when there is one per vertex.
TEST(Mesh, GeometryJoinsTheSubMeshesAndKeepsOnlyMatchingUvs) {
  Mesh m;
  m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
  m.SetSubMeshCount(2);
  m.SetTriangles({0, 1, 2}, 0);
  m.SetTriangles({2, 1, 3}, 1);
  m.SetUvs({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
  // The sub-meshes share one vertex array, so their indices are joined as they are, without an
  // offset.
  MeshGeometry g = m.Geometry();
  EXPECT_EQ(g.positions.size(), 4u);
  EXPECT_EQ(g.triangles, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
  ASSERT_EQ(g.uvs.size(), 4u);
  EXPECT_EQ(g.uvs[3], Vector2(1, 1));

  // Two coordinates for four vertices are dropped altogether rather than padded, so a user of the
  // geometry sees either a full set or none.
  m.SetUvs({{0, 0}, {0, 1}});
  EXPECT_TRUE(m.Geometry().uvs.empty()) << "two texture coordinates for four vertices";
}

// A material without properties gives the defaults; the table then sets one integer at a time.
TEST(RenderState, IntegerPropertiesDriveTheState) {
  Material opaque;
  const RenderState d = ResolveRenderState(opaque);
  EXPECT_EQ(d.stencilCompare, CompareFunction::Disabled);
  EXPECT_EQ(d.cull, CullMode::Back);
  EXPECT_TRUE(d.depthWrite);
  EXPECT_EQ(d.blend, BlendMode::Off);
  EXPECT_EQ(d.colorMask, 15);

  // Some values are out of range on purpose: compare function 9 falls back to Disabled and cull
  // mode 7 to Back. A stencil reference of 300 becomes 0, neither clamped to 255 nor cut to its
  // low eight bits, which would be 44.
  struct Case {
    const char* property;
    int value;
    std::function<bool(const RenderState&)> check;
  } cases[] = {
      {"_StencilComp", 3, [](auto& s) { return s.stencilCompare == CompareFunction::Equal; }},
      {"_StencilComp", 6, [](auto& s) { return s.stencilCompare == CompareFunction::NotEqual; }},
      {"_StencilComp", 8, [](auto& s) { return s.stencilCompare == CompareFunction::Always; }},
      {"_StencilComp", 9, [](auto& s) { return s.stencilCompare == CompareFunction::Disabled; }},
      {"_CullMode", 0, [](auto& s) { return s.cull == CullMode::None; }},
      {"_CullMode", 1, [](auto& s) { return s.cull == CullMode::Front; }},
      {"_CullMode", 7, [](auto& s) { return s.cull == CullMode::Back; }},
      {"_StencilRef", 300, [](auto& s) { return s.stencilRef == 0; }},
      {"_StencilPass", 2, [](auto& s) { return s.stencilPass == StencilOp::Replace; }},
      {"_ZWrite", 0, [](auto& s) { return !s.depthWrite; }},
      {"_ColorMask", 0, [](auto& s) { return s.colorMask == 0; }},
  };
  for (const auto& c : cases) {
    // A new material for each case keeps one property from affecting the next check.
    Material m;
    m.SetInt(c.property, c.value);
    EXPECT_TRUE(c.check(ResolveRenderState(m))) << c.property << " = " << c.value;
  }

  // The render mode alone turns on alpha blending, turns off depth writing and moves the material
  // to the later queue; no integer property is set here.
  Material transparent;
  transparent.renderMode = RenderMode::Transparent;
  const RenderState t = ResolveRenderState(transparent);
  EXPECT_EQ(t.blend, BlendMode::Alpha);
  EXPECT_FALSE(t.depthWrite);
  EXPECT_EQ(transparent.RenderQueueValue(), RenderQueue::Transparent);

  // A mask writes its reference value into the stencil wherever it is drawn and leaves the colour
  // untouched. Its queue lies before ordinary geometry, so the value is in place when later
  // materials test against it.
  auto mask = Material::StencilMask(4);
  const RenderState s = ResolveRenderState(*mask);
  EXPECT_EQ(s.stencilCompare, CompareFunction::Always);
  EXPECT_EQ(s.stencilRef, 4);
  EXPECT_EQ(s.stencilPass, StencilOp::Replace);
  EXPECT_EQ(s.colorMask, 0);
  EXPECT_LT(mask->RenderQueueValue(), RenderQueue::Geometry);
}

TEST(Material, PropertiesHaveFallbacksAndClonesAreIndependent) {
  Material m(Shader::Lit);
  EXPECT_EQ(m.GetColor("_Color"), (Vector4{1, 1, 1, 1}));
  // The fallback is returned but not stored, which is why HasProperty is still false a few lines
  // below.
  EXPECT_EQ(m.GetFloat("_Opacity", 1), 1);
  EXPECT_EQ(m.GetInt("_StencilComp", 8), 8);
  EXPECT_EQ(m.MainTexture(), nullptr);
  EXPECT_FALSE(m.HasProperty("_Opacity"));
  m.SetFloat("_Opacity", 0.25f);
  // Setting just the offset must leave the texture scale at 1, 1.
  m.SetTextureOffset("_MainTex", {0.5f, 0});
  EXPECT_TRUE(m.HasProperty("_Opacity"));
  EXPECT_EQ(m.GetTextureScale("_MainTex"), (Vector2{1, 1}));
  EXPECT_EQ(m.GetTextureOffset("_MainTex"), (Vector2{0.5f, 0}));
  // The copy is changed after cloning; the original keeping 0.25 shows that the two do not share
  // their property values.
  auto copy = m.Clone();
  copy->SetFloat("_Opacity", 1);
  EXPECT_EQ(m.GetFloat("_Opacity"), 0.25f);
  EXPECT_EQ(copy->shader, Shader::Lit);
}

// A scene with a 200x100 screen, so the aspect is 2 and the centre lies at (100, 50). The camera
// stays at the origin looking along +z unless a test moves it. The aliases below reuse this class
// under other names, so that the tests are reported as separate suites.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player.screen().width = 200;
    player.screen().height = 100;
    GameObject& c = player.CreateObject("Camera");
    c.tag = "MainCamera";
    camera = &c.AddComponent<Camera>();
  }
  MeshRenderer& Add(const char* name, Vector3 position, std::shared_ptr<Material> material,
                    std::shared_ptr<Mesh> mesh = Shapes::Quad()) {
    GameObject& o = player.CreateObject(name);
    o.transform().SetPosition(position);
    o.AddComponent<MeshFilter>().mesh = std::move(mesh);
    auto& r = o.AddComponent<MeshRenderer>();
    r.materials.push_back(std::move(material));
    return r;
  }
  Player player{std::make_unique<FixedStepClock>(0.02)};
  // Points into an object that belongs to the player, so the test never deletes it.
  Camera* camera = nullptr;
};

using CameraMath = SceneTest;

// The camera is moved and turned about two axes so that a mixed-up axis or a missing offset would
// show.
TEST_F(CameraMath, ScreenPointsAndRaysAgreeWithWorldPoints) {
  camera->transform().SetPosition({1, 2, -3});
  camera->transform().SetEulerAngles({20, 35, 0});
  for (Projection projection : {Projection::Perspective, Projection::Orthographic}) {
    camera->projection = projection;
    const Vector3 world = camera->transform().TransformPoint({0.4f, -0.3f, 7});
    const Vector3 screen = camera->WorldToScreenPoint(world);
    // Screen z is the depth along the view direction, not the distance to the point: the point
    // lies 7 ahead, although it is about 7.02 away.
    EXPECT_NEAR(screen.z, 7, 1e-3f);
    ExpectNear(camera->ScreenToWorldPoint(screen), world, 1e-3f, "round trip");
    const Ray ray = camera->ScreenPointToRay({screen.x, screen.y});
    // Projects the point onto the ray, which needs a direction of length 1. The origin is
    // subtracted first because orthographic rays start at different places rather than at one
    // common eye.
    const float along = glm::dot(world - ray.origin, ray.direction);
    ExpectNear(ray.GetPoint(along), world, 1e-3f, "on the ray");
  }
  camera->projection = Projection::Perspective;
  // A point straight ahead must land on the middle of the screen whatever the camera's position
  // and rotation.
  const Vector3 ahead = camera->WorldToScreenPoint(camera->transform().Position() + camera->transform().Forward() * 5.0f);
  EXPECT_NEAR(ahead.x, 100, 1e-2f);
  EXPECT_NEAR(ahead.y, 50, 1e-2f);
  ExpectNear(camera->ScreenPointToRay({100, 50}).direction, camera->transform().Forward(), 1e-4f, "centre ray");
}

TEST_F(CameraMath, PerspectiveFieldOfViewIsVertical) {
  camera->fieldOfView = 90;
  // At 90° the top edge of the screen is at 45° up: y = z.
  const Vector3 edge = camera->WorldToScreenPoint({0, 4, 4});
  EXPECT_NEAR(edge.y, 100, 1e-2f);
  // At depth 4 half the view is 4 high and 8 wide, so x = 4 lies halfway from the centre to the
  // right edge: 100 + 50 = 150.
  const Vector3 right = camera->WorldToScreenPoint({4, 0, 4});  // aspect 2: x edge at 2 z
  EXPECT_NEAR(right.x, 150, 1e-2f);
  // A target texture takes the place of the screen size, so the same top-edge point now lands at
  // 50 instead of 100.
  camera->targetTexture = std::make_shared<RenderTarget>(50, 50);
  EXPECT_EQ(camera->PixelWidth(), 50);
  EXPECT_NEAR(camera->WorldToScreenPoint({0, 4, 4}).y, 50, 1e-2f);
  EXPECT_EQ(Camera::Main(player), camera);
}

using DrawCollection = SceneTest;

// The objects are added in an order that differs from the expected one, so the result has to come
// from sorting: the mask's early queue, the opaque wall, then the glass from far to near.
TEST_F(DrawCollection, OrdersByQueueThenBackToFrontForTransparent) {
  auto transparent = [] {
    auto m = std::make_shared<Material>();
    m->renderMode = RenderMode::Transparent;
    return m;
  };
  auto& nearGlass = Add("near glass", {0, 0, 2}, transparent());
  auto& farGlass = Add("far glass", {0, 0, 9}, transparent());
  auto& wall = Add("wall", {0, 0, 5}, std::make_shared<Material>());
  auto& portal = Add("portal", {0, 0, 8}, Material::StencilMask(1));
  auto draws = CollectDraws(player, *camera);
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0].material, portal.GetMaterial());
  EXPECT_EQ(draws[1].material, wall.GetMaterial());
  EXPECT_EQ(draws[2].material, farGlass.GetMaterial());
  EXPECT_EQ(draws[3].material, nearGlass.GetMaterial());
  // The near glass moves ahead of the far one but stays behind the wall, because the queue is
  // compared before the sorting order.
  nearGlass.sortingOrder = -1;  // sorting order wins over distance
  draws = CollectDraws(player, *camera);
  EXPECT_EQ(draws[2].material, nearGlass.GetMaterial());
}

TEST_F(DrawCollection, ChildPartsFollowTheirParent) {
  GameObject& body = player.CreateObject("Keeper");
  body.transform().SetPosition({2, 0, 5});
  body.transform().SetEulerAngles({0, 90, 0});
  GameObject& arm = body.CreateChild("Arm");
  arm.transform().SetLocalPosition({0, 1, 1});  // one metre ahead of the body: +x after the turn
  arm.AddComponent<MeshFilter>().mesh = Shapes::Box();
  arm.AddComponent<MeshRenderer>().materials.push_back(std::make_shared<Material>());
  auto draws = CollectDraws(player, *camera);
  ASSERT_EQ(draws.size(), 1u);
  // Turning the body by 90 degrees takes the arm's offset (0, 1, 1) to (1, 1, 0); added to the
  // body's (2, 0, 5) this gives (3, 1, 5).
  ExpectNear(Vector3(draws[0].model * Vector4(0, 0, 0, 1)), {3, 1, 5}, 1e-4f, "arm");
}

TEST_F(DrawCollection, SkipsHiddenCulledAndMaterialLessDraws) {
  auto two = std::make_shared<Mesh>(*Shapes::Quad());
  two->SetTriangles(two->Triangles(0), 1);
  Add("two sub-meshes, one material", {0, 0, 5}, std::make_shared<Material>(), two);
  Add("disabled", {0, 0, 5}, std::make_shared<Material>()).SetEnabled(false);
  Add("inactive", {0, 0, 5}, std::make_shared<Material>()).gameObject().SetActive(false);
  Add("layer 3", {0, 0, 5}, std::make_shared<Material>()).gameObject().layer = 3;
  // One draw comes from the mesh with two sub-meshes, since the second has no material, and one
  // from the object on layer 3. The disabled and the inactive object add none.
  EXPECT_EQ(CollectDraws(player, *camera).size(), 2u);
  // Clears bit 3 of the mask, so objects on layer 3 drop out and one draw is left.
  camera->cullingMask = ~(1u << 3);
  EXPECT_EQ(CollectDraws(player, *camera).size(), 1u);
}

TEST_F(DrawCollection, NullRendererCountsCamerasByDepthAndDraws) {
  Add("box", {0, 0, 5}, std::make_shared<Material>(), Shapes::Box());
  GameObject& second = player.CreateObject("Second");
  auto& other = second.AddComponent<Camera>();
  // The lower depth puts this camera first although it was created second. Its empty culling mask
  // means it is counted as a camera but adds no draws, so the box is drawn once in the frame.
  other.depth = -2;
  other.cullingMask = 0;
  auto cameras = CollectCameras(player);
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[0], &other);
  NullRenderer null;
  UiDrawList list;
  list.AddQuad(nullptr, {UiVertex{}, UiVertex{}, UiVertex{}, UiVertex{}});
  null.RenderFrame(player, {&list});
  EXPECT_EQ(null.Stats().cameras, 2);
  EXPECT_EQ(null.Stats().draws, 1);
  EXPECT_EQ(null.Stats().uiCommands, 1);
  EXPECT_EQ(null.Stats().uiTriangles, 2);
  auto picture = null.ReadPixels(nullptr);
  ASSERT_TRUE(picture);
  // Even without a GPU the picture read back has the size of the player's screen.
  EXPECT_EQ(picture.Value()->Width(), 200);
  EXPECT_EQ(picture.Value()->Height(), 100);
}

TEST_F(DrawCollection, ServiceDrawsOverlayInSortingOrderAndForgetsIt) {
  // The test keeps its own shared pointer so that it can read the statistics after handing the
  // renderer to the service.
  auto null = std::make_shared<NullRenderer>();
  RenderService& service = InstallRenderer(player, null);
  ASSERT_EQ(player.services().Find<UiOverlay>(), &service.overlay());
  std::vector<int> seen;
  UiOverlay& overlay = service.overlay();
  auto submit = overlay.beforeRender.Subscribe([&] {
    for (int order : {5, -1, 5, 0}) {
      UiDrawList list;
      // A list of order n gets n + 2 quads, which lets the line below recover the order from the
      // index count: 6 indices for each quad, so order 5 has 42 indices and 42 / 6 - 2 = 5. The
      // order 5 appears twice to show that equal orders do not replace one another.
      for (int i = 0; i <= order + 1; ++i) list.AddQuad(nullptr, {UiVertex{}, UiVertex{}, UiVertex{}, UiVertex{}});
      overlay.Submit(std::move(list), order);
    }
    for (const UiDrawList* l : overlay.Lists()) seen.push_back(static_cast<int>(l->Indices().size() / 6) - 2);
  });
  player.Step();
  EXPECT_EQ(seen, (std::vector<int>{-1, 0, 5, 5}));
  EXPECT_EQ(overlay.Count(), 0u) << "lists last one frame";
  EXPECT_EQ(null->Stats().frames, 1);
  // The four lists hold 7, 1, 7 and 2 quads, each made of two triangles, 34 in all.
  EXPECT_EQ(null->Stats().uiTriangles, 2 * (7 + 1 + 7 + 2));

  // Nobody requests a frame after this, so the step neither calls beforeRender nor adds to the
  // frame count. The submitted list is still thrown away; otherwise lists would pile up while
  // nothing is drawn.
  service.policy = RenderPolicy::OnRequest;
  seen.clear();
  overlay.Submit(UiDrawList{});
  player.Step();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(null->Stats().frames, 1);
  EXPECT_EQ(overlay.Count(), 0u) << "cleared even without a frame";
  player.services().Remove<RenderService>();
}

using Trail = SceneTest;

TEST_F(Trail, KeepsPointsForItsTimeAndSpacing) {
  GameObject& ball = player.CreateObject("Ball");
  auto& trail = ball.AddComponent<TrailRenderer>();
  trail.time = 0.1f;  // five frames of 0.02 s
  trail.minVertexDistance = 0.5f;
  for (int i = 0; i < 4; ++i) {
    // The positions run from 0 to 0.3, less than the 0.5 spacing, so no second point is added and
    // the first one moves along.
    ball.transform().SetPosition({0.1f * float(i), 0, 0});  // closer than the spacing
    player.Step();
  }
  EXPECT_EQ(trail.PointCount(), 1);
  EXPECT_NEAR(trail.PointPosition(0).x, 0.3f, 1e-5f) << "the head follows the object";
  for (int i = 0; i < 10; ++i) {
    // Steps of one unit exceed the spacing, so a point is added in each frame.
    ball.transform().SetPosition({1.0f + float(i), 0, 0});
    player.Step();
  }
  // The six points are the current one and those of the five frames before it, since 0.1 s / 0.02
  // s = 5.
  EXPECT_EQ(trail.PointCount(), 6) << "points older than 0.1 s are dropped";
  std::vector<DrawItem> draws;
  trail.CollectDraws(*camera, draws);
  ASSERT_EQ(draws.size(), 1u);
  // The ribbon has two vertices for each of its six points.
  EXPECT_EQ(draws[0].mesh->VertexCount(), 12);
  EXPECT_TRUE(draws[0].mesh->Validate());
  trail.Clear();
  draws.clear();
  trail.CollectDraws(*camera, draws);
  EXPECT_TRUE(draws.empty());
}

TEST(Window, FitsThePhoneShapeIntoTheDisplay) {
  struct Case {
    int lw, lh, dw, dh;
    WindowSize expected;
  } cases[] = {
      {1080, 1920, 1920, 1080, {516, 918}},   // 85% of the height
      {1080, 1920, 3840, 4000, {1080, 1920}}, // never larger than the logical size
      {1920, 1080, 1280, 1024, {1088, 612}},  // landscape: limited by width
      {1080, 1920, 0, 0, {1080, 1920}},       // no display known
      {0, 100, 800, 600, {0, 0}},
  };
  // In the first case the height limit is 0.85 * 1080 = 918, and the width follows as 918 * 1080 /
  // 1920 = 516.4, cut to 516. In the landscape case the width limit of 0.85 * 1280 = 1088 is
  // reached first and gives a height of 612. A logical width of zero gives an empty window instead
  // of a division by zero.
  for (const auto& c : cases) {
    const WindowSize s = FitWindowToDisplay(c.lw, c.lh, c.dw, c.dh);
    EXPECT_EQ(s.width, c.expected.width) << c.lw << "x" << c.lh << " on " << c.dw << "x" << c.dh;
    EXPECT_EQ(s.height, c.expected.height) << c.lw << "x" << c.lh << " on " << c.dw << "x" << c.dh;
  }
}

}  // namespace
}  // namespace Terrace
