/*
 * Assembles the playing scene under one root object: sky, marked grass, goal, boards, stands,
 * floodlights, ball, cameras and, on request, keeper and defenders. BuildStadium fills the gaps in
 * the look, then calls one builder per part; those with something the game will need later record
 * it in a shared StadiumHandles. The goal line is z = 0 with the goal's centre at the origin, the
 * pitch runs towards -z, and the net and the stand behind it lie at +z. Static shapes are gathered
 * in MeshKits and shown as joined meshes, while collisions use separate, simpler boxes and
 * capsules.
 */
#include "penalty/stadium/stadium.h"

#include <cmath>
#include <string>

#include "engine/core/player.h"
#include "engine/physics/collider.h"
#include "engine/render/light.h"
#include "engine/render/shapes.h"
#include "penalty/stadium/detail/body.h"
#include "penalty/stadium/detail/mesh_kit.h"
#include "penalty/stadium/ground_shadow.h"

namespace Penalty {

using namespace Terrace;
using Detail::LitMaterial;
using Detail::MeshKit;
using Detail::Place;
namespace Size = StadiumSize;

namespace {

constexpr float kLineY = 0.012f;     // painted lines float just above the grass, metres
constexpr float kLineWidth = 0.12f;
// Points down and towards +x and +z, so surfaces facing the shooter's side, -z, catch the light.
const Vector3 kSunDirection = glm::normalize(Vector3{0.3f, -0.75f, 0.6f});  // the way the light travels
const Vector4 kConcrete{0.50f, 0.50f, 0.52f, 1};
const Vector4 kSteel{0.16f, 0.17f, 0.19f, 1};

// Materials are matched to submeshes by position, so their order must follow the sub index used
// when filling the MeshKit: a kit made with two submeshes needs two materials here.
MeshRenderer& Show(GameObject& o, std::shared_ptr<Mesh> mesh, std::vector<std::shared_ptr<Material>> materials) {
  o.AddComponent<MeshFilter>().mesh = std::move(mesh);
  auto& r = o.AddComponent<MeshRenderer>();
  r.materials = std::move(materials);
  return r;
}

GameObject& Child(GameObject& parent, const std::string& name, const Vector3& position = {0, 0, 0},
                  const Vector3& euler = {0, 0, 0}) {
  GameObject& o = parent.CreateChild(name);
  o.transform().SetLocalPosition(position);
  o.transform().SetLocalEulerAngles(euler);
  return o;
}

// Adds collision with nothing visible. The centre becomes the child's position rather than an
// offset in the collider, so euler turns the box about its own middle.
BoxCollider& SolidBox(GameObject& parent, const std::string& name, const Vector3& center, const Vector3& size,
                      const std::string& tag, const Vector3& euler = {0, 0, 0}, float bounciness = 0.3f) {
  GameObject& o = Child(parent, name, center, euler);
  o.tag = tag;
  auto& c = o.AddComponent<BoxCollider>();
  c.size = size;
  c.material.bounciness = bounciness;
  return c;
}

// A quad whose front faces `towards` (corners in either turning order).
void FacingQuad(MeshKit& k, Vector3 a, Vector3 b, Vector3 c, Vector3 d, const Vector3& towards, int sub,
                const Vector4 (&colors)[4], Vector2 uv0, Vector2 uv1) {
  // The cross product shows which way a, b, c face. If that is away from towards, the corners go
  // in reverse, with the colours reversed and u swapped, so each corner keeps its own colour and
  // uv. In both orders v runs from a to b and u from b to c; textures such as the line profile
  // depend on that.
  if (glm::dot(glm::cross(b - a, c - a), towards) < 0) {
    k.AddQuad({d, c, b, a}, sub, {colors[3], colors[2], colors[1], colors[0]}, {uv1.x, uv0.y}, {uv0.x, uv1.y});
  } else {
    k.AddQuad({a, b, c, d}, sub, colors, uv0, uv1);
  }
}
void FacingQuad(MeshKit& k, Vector3 a, Vector3 b, Vector3 c, Vector3 d, const Vector3& towards, int sub = 0,
                Vector4 color = {1, 1, 1, 1}, Vector2 uv0 = {0, 0}, Vector2 uv1 = {1, 1}) {
  FacingQuad(k, a, b, c, d, towards, sub, {color, color, color, color}, uv0, uv1);
}

// Painted lines are strips three times their width whose middle third is paint (a
// mipmapped profile across them), so far lines seen edge-on fade instead of breaking up.
constexpr float kStripWidth = 3 * kLineWidth;

std::shared_ptr<Texture> LineProfile() {
  // The texels start as opaque white and the loop rewrites only alpha, so the paint colour comes
  // from the material.
  std::vector<uint8_t> rgba(16 * 4, 255);
  for (int x = 0; x < 16; ++x) {
    // Distance in texels from the edge of the paint, negative inside it; the paint is 16 / 3
    // texels wide. Texels 6 to 9 come out opaque, 5 and 10 get alpha 170 and the rest 0, which
    // adds up to exactly a third of the strip.
    const float d = std::fabs(float(x) + 0.5f - 8) - 8.0f / 3;
    rgba[static_cast<size_t>(x * 4 + 3)] = static_cast<uint8_t>(std::lround(std::clamp(0.5f - d, 0.0f, 1.0f) * 255));
  }
  auto t = std::make_shared<Texture>(16, 1, std::move(rgba));
  t->wrapMode = WrapMode::Clamp;
  t->filterMode = FilterMode::Trilinear;
  return t;
}

// A painted strip on the ground from p to q (x, z).
void Line(MeshKit& k, Vector2 p, Vector2 q) {
  // p and q must differ, as a zero length cannot be normalised. The strip reaches 0.18 m to either
  // side of the line from p to q, and the profile leaves the middle 0.12 m of it painted.
  const Vector2 d = glm::normalize(q - p);
  const Vector2 n = Vector2{-d.y, d.x} * (kStripWidth * 0.5f);
  auto at = [](Vector2 v) { return Vector3{v.x, kLineY, v.y}; };
  FacingQuad(k, at(p - n), at(q - n), at(q + n), at(p + n), {0, 1, 0});
}

void Arc(MeshKit& k, Vector2 center, float radius, float fromDegrees, float toDegrees, int segments) {
  // Angle 0 points along -z (towards the halfway line), growing towards +x.
  auto point = [&](float deg, float r) {
    const float a = deg * Math::Deg2Rad;
    return Vector3{center.x + r * std::sin(a), kLineY, center.y - r * std::cos(a)};
  };
  // radius is the middle of the painted line, not its edge: the strip extends half its width
  // inwards and outwards, so radius has to exceed 0.18 m.
  const float r0 = radius - kStripWidth * 0.5f, r1 = radius + kStripWidth * 0.5f;
  for (int i = 0; i < segments; ++i) {
    // Both angles are worked out from i instead of being added up, so the end of one segment
    // equals the start of the next and no cracks open between them.
    const float a0 = fromDegrees + (toDegrees - fromDegrees) * float(i) / float(segments);
    const float a1 = fromDegrees + (toDegrees - fromDegrees) * float(i + 1) / float(segments);
    // Along the arc from a to b, across it from b to c: the profile runs across.
    FacingQuad(k, point(a0, r0), point(a1, r0), point(a1, r1), point(a0, r1), {0, 1, 0});
  }
}

void Spot(MeshKit& k, Vector2 center, float radius) {
  const int n = 16;
  for (int i = 0; i < n; ++i) {
    const float a0 = 2 * Math::Pi * float(i) / n, a1 = 2 * Math::Pi * float(i + 1) / n;
    const Vector3 c{center.x, kLineY, center.y};
    const Vector3 p0 = c + Vector3{std::cos(a0), 0, std::sin(a0)} * radius;
    const Vector3 p1 = c + Vector3{std::cos(a1), 0, std::sin(a1)} * radius;
    // The last corner repeats the centre, which folds the quad into a triangle; sixteen of them
    // form the disc.
    FacingQuad(k, c, p0, p1, c, {0, 1, 0});
  }
}

void BuildSky(GameObject& root) {
  auto mesh = Shapes::InvertedSphere(450, 32, 16);
  std::vector<Vector4> colors;
  for (const Vector3& p : mesh->Vertices()) {
    // 450 must match the sphere's radius. The square root makes the colour change fastest near the
    // horizon: a quarter of the way up, at 112.5 m, the mix is already halfway to the zenith
    // colour. Vertices below the horizon get one flat dark tone.
    const float t = std::clamp(p.y / 450, 0.0f, 1.0f);
    const Vector4 horizon{0.42f, 0.50f, 0.62f, 1}, zenith{0.06f, 0.13f, 0.28f, 1};
    colors.push_back(p.y < 0 ? Vector4{0.10f, 0.12f, 0.14f, 1} : horizon + (zenith - horizon) * std::sqrt(t));
  }
  // Colours are matched to vertices by order, so the loop above has to push exactly one for each
  // vertex.
  mesh->SetColors(std::move(colors));
  auto m = std::make_shared<Material>(Shader::VertexColor);
  m->name = "Sky";
  m->renderQueue = RenderQueue::Background;
  m->SetInt("_Fog", 0);  // the sky is what the haze fades into, never hazed itself
  Show(Child(root, "Sky"), mesh, {m});
}

GameObject& BuildGrass(GameObject& root, const StadiumLook& look) {
  MeshKit grass(1);
  // Mowing bands of 5.5 m parallel to the goal line, from behind the goal to past halfway.
  const float xMin = -40, xMax = 40;
  int band = 0;
  // From 8 down to -80 in steps of 5.5 makes sixteen whole bands. The max in the body trims the
  // last one if the band width or the range is changed so that they no longer divide evenly.
  for (float z = 8; z > -80; z -= 5.5f, ++band) {
    const float z0 = std::max(z - 5.5f, -80.0f);
    const float f = band % 2 == 0 ? 1.0f : 0.84f;
    // The uvs come from the position divided by 4, so the grass texture repeats each 4 m and runs
    // on unbroken from band to band; only the vertex shade changes between them.
    FacingQuad(grass, {xMin, 0, z0}, {xMin, 0, z}, {xMax, 0, z}, {xMax, 0, z0}, {0, 1, 0}, 0, {f, f, f, 1},
               Vector2{xMin, z0} / 4.0f, Vector2{xMax, z} / 4.0f);
  }
  GameObject& o = Child(root, "Grass");
  Show(o, grass.Build("Grass"), {LitMaterial("Grass", {1, 1, 1, 1}, look.pitch)});
  auto& ground = o.AddComponent<BoxCollider>();
  // One slab, 1 m thick and centred at -0.5, puts its top at y = 0. It covers x from -60 to 60 and
  // z from -100 to 40, well past the visible grass, so a ball leaving the grass still has ground
  // below it.
  ground.size = {120, 1, 140};
  ground.center = {0, -0.5f, -30};
  ground.material.bounciness = 0.45f;
  ground.material.friction = 0.7f;

  // Lines and spots are separate meshes because the lines need the transparent profile texture,
  // while the spots are plain solid paint.
  MeshKit lines(1), spots(1);
  const float hw = Size::kPitchWidth / 2, ga = Size::kGoalAreaWidth / 2, pa = Size::kPenaltyAreaWidth / 2;
  Line(lines, {-hw, 0}, {hw, 0});
  Line(lines, {-hw, 0}, {-hw, -Size::kHalfLength});
  Line(lines, {hw, 0}, {hw, -Size::kHalfLength});
  Line(lines, {-hw, -Size::kHalfLength}, {hw, -Size::kHalfLength});
  Line(lines, {-ga, -Size::kGoalAreaDepth}, {ga, -Size::kGoalAreaDepth});
  Line(lines, {-ga, 0}, {-ga, -Size::kGoalAreaDepth});
  Line(lines, {ga, 0}, {ga, -Size::kGoalAreaDepth});
  Line(lines, {-pa, -Size::kPenaltyAreaDepth}, {pa, -Size::kPenaltyAreaDepth});
  Line(lines, {-pa, 0}, {-pa, -Size::kPenaltyAreaDepth});
  Line(lines, {pa, 0}, {pa, -Size::kPenaltyAreaDepth});
  Spot(spots, {0, -Size::kPenaltySpot}, 0.12f);
  // The arc outside the area: 9.15 m round the spot, where it lies beyond 16.5 m.
  const float arc = std::acos((Size::kPenaltyAreaDepth - Size::kPenaltySpot) / 9.15f) * Math::Rad2Deg;
  Arc(lines, {0, -Size::kPenaltySpot}, 9.15f, -arc, arc, 24);
  Arc(lines, {0, -Size::kHalfLength}, 9.15f, -180, 180, 64);
  Spot(spots, {0, -Size::kHalfLength}, 0.12f);
  Arc(lines, {-hw, 0}, 1, 90, 180, 8);
  Arc(lines, {hw, 0}, 1, 180, 270, 8);
  const Vector4 paint{0.80f, 0.82f, 0.80f, 1};
  auto lineMaterial = LitMaterial("Lines", paint, LineProfile());
  // The profile holds its shape in alpha, so without transparency the strips would show at their
  // full 0.36 m width.
  lineMaterial->renderMode = RenderMode::Transparent;
  Show(Child(o, "Lines"), lines.Build("Lines"), {lineMaterial});
  Show(Child(o, "Spots"), spots.Build("Spots"), {LitMaterial("Spots", paint)});
  return o;
}

void BuildGoal(GameObject& root, StadiumHandles& h) {
  GameObject& goal = Child(root, "Goal");
  h.goal = &goal;
  const float r = Size::kPostWidth / 2;
  // Posts are centred half a thickness outside the goal width, which leaves exactly kGoalWidth
  // between their inner faces. In the same way the crossbar's centre lies r above kGoalHeight, so
  // its underside is at that height.
  const float postX = Size::kGoalWidth / 2 + r;
  const float top = Size::kGoalHeight + Size::kPostWidth;  // the crossbar's top
  auto white = LitMaterial("Goal Frame", {0.93f, 0.93f, 0.92f, 1});
  auto cylinder = Shapes::Cylinder(r, 1, 20);

  auto post = [&](const std::string& name, float x) -> GameObject& {
    GameObject& o = Child(goal, name, {x, top / 2, 0});
    MeshKit k(1);
    // The shared cylinder is one metre tall, so a scale of top along y gives the post its length
    // without changing its radius.
    k.Add(*cylinder, Place({0, 0, 0}, {0, 0, 0}, {1, top, 1}));
    Show(o, k.Build(name), {white});
    auto& c = o.AddComponent<CapsuleCollider>();
    c.radius = r;
    c.height = top;
    c.material.bounciness = 0.6f;
    o.tag = "Obstacle";
    return o;
  };
  h.poleLeft = &post("PoleLeft", -postX);
  h.poleRight = &post("PoleRight", postX);
  {
    GameObject& bar = Child(goal, "Crossbar", {0, Size::kGoalHeight + r, 0});
    MeshKit k(1);
    // A quarter turn about z lays the upright cylinder along x. The length 2 * postX + 2 * r
    // reaches the outer faces of both posts, and the collider below uses the same length.
    k.Add(*cylinder, Place({0, 0, 0}, {0, 0, 90}, {1, 2 * postX + 2 * r, 1}));
    Show(bar, k.Build("Crossbar"), {white});
    auto& c = bar.AddComponent<CapsuleCollider>();
    c.radius = r;
    c.height = 2 * postX + 2 * r;
    c.direction = Axis::X;
    c.material.bounciness = 0.6f;
    bar.tag = "Obstacle";
    h.crossbar = &bar;
  }

  // The net: a roof behind the crossbar, a back sloping down to the ground and two sides;
  // uvs in cords (12 cm cells).
  const float cell = 0.12f, dt = Size::kNetDepthTop, db = Size::kNetDepthBottom, y = top - 0.02f, x = postX;
  MeshKit net(1);
  // Turns metres into cells: 1.2 m of net is ten cells. Passing real lengths along each surface
  // keeps the cells square.
  auto uv = [&](float u, float v) { return Vector2{u, v} / cell; };
  FacingQuad(net, {-x, y, r}, {-x, y, dt}, {x, y, dt}, {x, y, r}, {0, -1, 0}, 0, {1, 1, 1, 1}, uv(-x, 0),
             uv(x, dt));
  // The true length of the sloping back. Using the plain height y for v would stretch the cells on
  // the slope.
  const float slope = std::hypot(db - dt, y);
  FacingQuad(net, {-x, 0, db}, {-x, y, dt}, {x, y, dt}, {x, 0, db}, {0, 0, -1}, 0, {1, 1, 1, 1}, uv(-x, 0),
             uv(x, slope));
  for (float sx : {-x, x}) {
    FacingQuad(net, {sx, 0, r}, {sx, y, r}, {sx, y, dt}, {sx, 0, dt}, {-sx, 0, 0}, 0, {1, 1, 1, 1}, uv(0, 0),
               uv(dt, y));
    // The second and third corners coincide, so this is a triangle: the wedge between the end of
    // the roof at dt and the foot of the back at db.
    FacingQuad(net, {sx, 0, dt}, {sx, y, dt}, {sx, y, dt}, {sx, 0, db}, {-sx, 0, 0}, 0, {1, 1, 1, 1}, uv(dt, 0),
               uv(db, y));
  }
  auto netMaterial = std::make_shared<Material>(Shader::Unlit);
  netMaterial->name = "Net";
  netMaterial->renderMode = RenderMode::Transparent;
  netMaterial->SetInt("_CullMode", 0);
  netMaterial->SetMainTexture(StadiumTextures::Net());
  netMaterial->SetColor({0.96f, 0.96f, 0.96f, 0.95f});
  // The cords on a child of their own, so that the net can bellow on a goal without
  // moving its colliders.
  GameObject& netObject = Child(goal, "Net");
  // The cords hang on NetCloth while the handle points at its parent, Net, which also carries the
  // colliders. Deform or move the NetCloth child, not the object in h.net, to leave the collisions
  // in place.
  Show(Child(netObject, "NetCloth"), net.Build("Net"), {netMaterial});
  h.net = &netObject;
  h.netMaterial = netMaterial;
  // The net stops the ball softly; its colliders sit just behind the cords.
  const float tilt = std::atan2(db - dt, y) * Math::Rad2Deg;
  // At right angles to the back's slope, pointing out of the goal and upwards. Moving the box 0.06
  // m this way, with half of its 0.1 m thickness taken off, leaves its near face 0.01 m behind the
  // cords. The roof and side boxes use the same offset.
  const Vector3 backNormal = glm::normalize(Vector3{0, db - dt, y});
  SolidBox(netObject, "NetBack", Vector3{0, y / 2, (dt + db) / 2} + backNormal * 0.06f, {2 * x + 0.2f, slope, 0.1f},
           "Net", {-tilt, 0, 0}, 0.05f);
  SolidBox(netObject, "NetRoof", {0, y + 0.06f, dt / 2}, {2 * x + 0.2f, 0.1f, dt}, "Net", {0, 0, 0}, 0.05f);
  // The sides are plain boxes as deep as the foot of the net over their full height, so near the
  // top they reach further back than the cords do.
  for (float sx : {-1.0f, 1.0f})
    SolidBox(netObject, sx < 0 ? "NetLeft" : "NetRight", {sx * (x + 0.06f), y / 2, db / 2}, {0.1f, y, db}, "Net",
             {0, 0, 0}, 0.05f);

  // The frame that holds the net up.
  MeshKit frame(1);
  const auto rod = Shapes::Cylinder(0.022f, 1, 8);
  frame.Add(*rod, Place({0, y, dt}, {0, 0, 90}, {1, 2 * x, 1}));
  // Lifting the rod by its own radius, 0.022 m, makes it rest on the ground instead of sinking
  // halfway into it.
  frame.Add(*rod, Place({0, 0.022f, db}, {0, 0, 90}, {1, 2 * x, 1}));
  for (float sx : {-x, x}) {
    // The tilt and slope length are those of the net's back, so the rods follow its side edges.
    // The turns of 90 degrees about x below lay rods along z.
    frame.Add(*rod, Place({sx, y / 2, (dt + db) / 2}, {-tilt, 0, 0}, {1, slope, 1}));
    frame.Add(*rod, Place({sx, y, dt / 2}, {90, 0, 0}, {1, dt, 1}));
    frame.Add(*rod, Place({sx, 0.022f, db / 2}, {90, 0, 0}, {1, db, 1}));
  }
  Show(Child(goal, "NetFrame"), frame.Build("NetFrame"), {LitMaterial("Net Frame", {0.55f, 0.56f, 0.58f, 1})});
}

GameObject& Board(GameObject& parent, StadiumHandles& h, const std::string& name, const Vector3& bottomCenter,
                  float yaw, float width, float height, const StadiumLook& look) {
  // The object's origin is the middle of the bottom edge, so the 8 degree tilt leans the board
  // back about its foot. At yaw 0 the picture faces -z; yaw -90 turns it to +x and 90 to -x,
  // towards the pitch from either touchline.
  GameObject& o = Child(parent, name, bottomCenter, {8, yaw, 0});
  MeshKit k(2);
  k.AddQuad({-width / 2, 0, 0}, {-width / 2, height, 0}, {width / 2, height, 0}, {width / 2, 0, 0}, 0);
  // The backing starts 5 mm behind the picture, which keeps the two surfaces from flickering
  // through each other.
  k.AddBox({0, height / 2, 0.04f}, {width, height, 0.07f}, 1, {1, 1, 1, 1}, 1, 16);
  // Each board gets a material of its own, so one picture can be changed without touching the
  // others.
  auto m = std::make_shared<Material>(Shader::Unlit);
  m->name = name;
  m->SetMainTexture(look.board);
  m->SetColor({0.92f, 0.92f, 0.92f, 1});
  Show(o, k.Build(name), {m, LitMaterial(name + " Back", kSteel)});
  auto& c = o.AddComponent<BoxCollider>();
  c.size = {width, height, 0.1f};
  c.center = {0, height / 2, 0.04f};
  o.tag = "Wall";
  // Boards and materials are added together, so the same index in both lists means the same board;
  // code that removes or reorders one list must do the same to the other.
  h.boards.push_back(&o);
  h.boardMaterials.push_back(m);
  return o;
}

void BuildBoardsAndWall(GameObject& root, StadiumHandles& h, const StadiumLook& look) {
  GameObject& boards = Child(root, "Boards");
  for (int i = 0; i < 10; ++i)
    Board(boards, h, "Board Goal " + std::to_string(i + 1), {-27 + 6.0f * float(i), 0, 5}, 0, 5.9f, 0.9f, look);
  // Centres are 6 m apart and boards 5.9 m wide, leaving 0.1 m gaps. Nine per side cover centres
  // from z = -3 to -51.
  for (int i = 0; i < 9; ++i) {
    const float z = -3 - 6.0f * float(i);
    Board(boards, h, "Board Left " + std::to_string(i + 1), {-35.5f, 0, z}, -90, 5.9f, 0.9f, look);
    Board(boards, h, "Board Right " + std::to_string(i + 1), {35.5f, 0, z}, 90, 5.9f, 0.9f, look);
  }

  // The boundary wall at the foot of the stands, in the club's colour.
  GameObject& wall = Child(root, "BoundaryWall");
  MeshKit k(1);
  const float height = 1.2f;
  // The goal-side wall fills z = 8 to 8.3: it starts where the grass ends and stops where the
  // lowest seats begin. Its height of 1.2 m is also the height of the seats' front edge, so the
  // three have to move together.
  k.AddBox({0, height / 2, 8.15f}, {81.2f, height, 0.3f}, 0, {1, 1, 1, 1}, 1, 4 | 32);
  for (float sx : {-1.0f, 1.0f})
    k.AddBox({sx * 40.45f, height / 2, -33.7f}, {0.3f, height, 83.4f}, 0, {1, 1, 1, 1}, 1, 4 | (sx < 0 ? 1 : 2));
  auto& renderer = Show(wall, k.Build("BoundaryWall"), {LitMaterial("Boundary Wall", look.wallColor)});
  h.boundaryWall = &renderer;
  SolidBox(wall, "WallGoal", {0, height / 2, 8.15f}, {81.2f, height, 0.3f}, "Wall");
  for (float sx : {-1.0f, 1.0f})
    SolidBox(wall, sx < 0 ? "WallLeft" : "WallRight", {sx * 40.45f, height / 2, -33.7f}, {0.3f, height, 83.4f},
             "Wall");
}

// One tier of seats: a raked surface from `front` (x0..x1 at the front edge) rising to
// `back`, with aisles and tunnel mouths; `across` is the direction along its rows.
struct Tier {
  Vector3 frontLeft, frontRight, backLeft, backRight;  // as seen from the pitch
  // A level unit vector, not the slope's normal. It decides which way the quads face and also
  // offsets details from the seats.
  Vector3 towardsPitch;
  float shadeFront = 1, shadeBack = 0.7f;  // baked light: the back lies under the roof
};

void AddTier(MeshKit& crowd, MeshKit& concrete, const Tier& t, int aisles) {
  const float width = glm::length(t.frontRight - t.frontLeft);
  // Measured along the left edge only, and the details below reuse it across the whole tier, so
  // front and back edges must be parallel and equally long. The lower goal tier rises 11.3 m over
  // 17.7 m, a rake of about 21 m.
  const float rake = glm::length(t.backLeft - t.frontLeft);
  const Vector4 f{t.shadeFront, t.shadeFront, t.shadeFront, 1}, b{t.shadeBack, t.shadeBack, t.shadeBack, 1};
  // Crowd uvs: 4 m of seats and four 0.8 m rows per tile.
  FacingQuad(crowd, t.frontLeft, t.backLeft, t.backRight, t.frontRight, t.towardsPitch, 0, {f, b, b, f}, {0, 0},
             {width / 4, rake / 3.2f});
  const Vector3 across = (t.frontRight - t.frontLeft) / width;
  const Vector3 up = (t.backLeft - t.frontLeft) / rake;
  // Aisles sit 3 cm in front of the seats, tunnel surrounds also 3 cm and their openings 6 cm, so
  // the layers do not flicker against each other.
  const Vector3 lift = t.towardsPitch * 0.03f;
  // Starting at 1 skips both ends, so aisles counts the blocks of seats: 9 blocks have 8 walkways
  // between them, one each 13.3 m on a 120 m tier.
  for (int i = 1; i < aisles; ++i) {
    const float s = width * float(i) / float(aisles);
    const Vector3 a = t.frontLeft + across * (s - 0.45f) + lift, d = t.frontLeft + across * (s + 0.45f) + lift;
    const Vector4 sf = f * Vector4{0.55f, 0.55f, 0.55f, 1}, sb = b * Vector4{0.55f, 0.55f, 0.55f, 1};
    FacingQuad(concrete, a, a + up * rake, d + up * rake, d, t.towardsPitch, 0, {sf, sb, sb, sf}, {0, 0}, {1, 1});
    // A tunnel mouth a third of the way up beside every other aisle: a concrete surround,
    // the opening dark under its lintel and lighter towards its floor, a lintel that
    // stands out over it and a rail on either side, so it reads as a way into the stand.
    if (i % 2 == 1) {
      // The opening starts 1 m from the aisle's centre, which is 0.55 m from its edge. across and
      // up follow the slope, so the mouth lies in the plane of the seats.
      const Vector3 m0 = t.frontLeft + across * (s + 1.0f) + up * (rake * 0.3f) + lift * 2.0f;
      const float w = 2.2f, h = 1.8f, rim = 0.22f;
      const Vector4 stone = f * Vector4{0.78f, 0.78f, 0.80f, 1};
      // The surround reaches rim beyond the opening on both sides and above, but only 0.05 m
      // below, and one lift further back so that the opening is drawn in front of it.
      const Vector3 r0 = m0 - across * rim - up * 0.05f - lift;
      FacingQuad(concrete, r0, r0 + up * (h + rim + 0.05f), r0 + up * (h + rim + 0.05f) + across * (w + 2 * rim),
                 r0 + across * (w + 2 * rim), t.towardsPitch, 0, {stone, stone, stone, stone}, {0, 0}, {1, 1});
      const Vector4 deep{0.03f, 0.03f, 0.04f, 1}, floor{0.20f, 0.19f, 0.18f, 1};
      FacingQuad(concrete, m0, m0 + up * h, m0 + up * h + across * w, m0 + across * w, t.towardsPitch, 0,
                 {floor, deep, deep, floor}, {0, 0}, {1, 1});
      const Vector3 out = t.towardsPitch * 0.35f;
      const Vector3 l0 = m0 + up * h - across * rim;
      const Vector4 lit = stone * Vector4{1.15f, 1.15f, 1.15f, 1};
      // The lintel's underside, facing down the slope and reaching 0.35 m out from the opening.
      // The rails below stand out by the same amount.
      FacingQuad(concrete, l0, l0 + out, l0 + out + across * (w + 2 * rim), l0 + across * (w + 2 * rim),
                 up * -1.0f, 0, {lit, lit, lit, lit}, {0, 0}, {1, 1});
      const Vector4 rail{0.62f, 0.63f, 0.66f, 1};
      // 0 and w are the two edges of the opening; each rail faces away from it.
      for (float side : {0.0f, w}) {
        const Vector3 p0 = m0 + across * side + up * 0.05f;
        FacingQuad(concrete, p0, p0 + out, p0 + out + up * 0.95f, p0 + up * 0.95f, across * (side == 0 ? -1.0f : 1.0f),
                   0, {rail, rail, rail, rail}, {0, 0}, {1, 1});
      }
    }
  }
}

void BuildStands(GameObject& root, StadiumHandles& h, const StadiumLook& look) {
  GameObject& stands = Child(root, "Stands");
  // The kits are filled by several blocks before each is built into one mesh, so anything new must
  // be added ahead of its Build call.
  MeshKit crowd(1), concrete(1), roof(2);
  // Behind the goal: a lower tier from the wall's top at z = 8.3 to 12.5 m at z = 26, a
  // fascia, an upper tier to 28 m at z = 44, the roof above.
  const float x = 60;
  AddTier(crowd, concrete, {{-x, 1.2f, 8.3f}, {x, 1.2f, 8.3f}, {-x, 12.5f, 26}, {x, 12.5f, 26}, {0, 0, -1}, 1.0f, 0.72f},
          9);
  AddTier(crowd, concrete, {{-x, 15.2f, 26.6f}, {x, 15.2f, 26.6f}, {-x, 28, 44}, {x, 28, 44}, {0, 0, -1}, 0.8f, 0.5f},
          9);
  // Along both touchlines: lower and upper tiers rising away from the pitch.
  for (float sx : {-1.0f, 1.0f}) {
    // Points from the stand to the pitch: +x for the stand at negative x and -x for the other, so
    // one set of mirrored corners serves both sides.
    const Vector3 in{-sx, 0, 0};
    AddTier(crowd, concrete,
            {{sx * 40.6f, 1.2f, 26}, {sx * 40.6f, 1.2f, -90}, {sx * 58, 12.5f, 26}, {sx * 58, 12.5f, -90}, in, 1.0f,
             0.72f},
            12);
    AddTier(crowd, concrete,
            {{sx * 58.6f, 15.2f, 26}, {sx * 58.6f, 15.2f, -90}, {sx * 74, 26, 26}, {sx * 74, 26, -90}, in, 0.8f,
             0.5f},
            12);
  }
  GameObject& crowdObject = Child(stands, "Crowd");
  auto crowdMaterial = LitMaterial("Crowd", {0.78f, 0.78f, 0.78f, 1}, look.crowd);
  Show(crowdObject, crowd.Build("Crowd"), {crowdMaterial});
  h.crowd = &crowdObject;
  h.crowdMaterial = crowdMaterial;

  // Concrete: fascias between the tiers, the backs and the ends.
  const Vector4 fascia{0.30f, 0.31f, 0.33f, 1};
  FacingQuad(concrete, {-x, 12.5f, 26.02f}, {-x, 15.2f, 26.02f}, {x, 15.2f, 26.02f}, {x, 12.5f, 26.02f}, {0, 0, -1},
             0, fascia);
  // A level ledge that closes the 0.58 m gap between the top of the fascia and the front of the
  // upper tier.
  FacingQuad(concrete, {-x, 15.2f, 26.02f}, {-x, 15.2f, 26.6f}, {x, 15.2f, 26.6f}, {x, 15.2f, 26.02f}, {0, 1, 0}, 0,
             fascia);
  for (float sx : {-1.0f, 1.0f}) {
    FacingQuad(concrete, {sx * 58.02f, 12.5f, 26}, {sx * 58.02f, 15.2f, 26}, {sx * 58.02f, 15.2f, -90},
               {sx * 58.02f, 12.5f, -90}, {-sx, 0, 0}, 0, fascia);
  }
  concrete.AddBox({0, 15, 45}, {2 * x, 30, 2}, 0, kConcrete * 0.7f, 1, 32);
  // Built only now, because AddTier has already put aisles and tunnel mouths in this kit and the
  // fascias and the back wall had to join them.
  Show(Child(stands, "Concrete"), concrete.Build("Concrete"), {LitMaterial("Concrete", kConcrete)});

  // The roofs: a dark underside with a row of lamps along the front edge.
  const Vector4 under{0.22f, 0.23f, 0.25f, 1};
  roof.AddBox({0, 31, 33}, {2 * x + 16, 0.8f, 26}, 0, under, 1);
  for (float sx : {-1.0f, 1.0f}) roof.AddBox({sx * 66, 29, -32}, {24, 0.8f, 116}, 0, under, 1);
  for (int i = 0; i < 24; ++i) {
    // Spreads 24 lamps from -57.5 to 57.5, which is 5 m apart. They hang at 30.55 m, 5 cm below
    // the roof's underside at 30.6 m, so they are not hidden inside it.
    const float lx = -x + 2.5f + float(i) * (2 * x - 5) / 23;
    roof.AddQuad({lx - 1.2f, 30.55f, 20.6f}, {lx - 1.2f, 30.55f, 21.4f}, {lx + 1.2f, 30.55f, 21.4f},
                 {lx + 1.2f, 30.55f, 20.6f}, 1);
  }
  auto lamp = std::make_shared<Material>(Shader::Unlit);
  lamp->name = "Lamps";
  lamp->SetColor({1, 0.97f, 0.86f, 1});
  lamp->SetInt("_CullMode", 0);
  Show(Child(stands, "Roofs"), roof.Build("Roofs"), {LitMaterial("Roof", {1, 1, 1, 1}), lamp});

  // The fascia's LED ribbon is an advertising board too.
  for (int i = 0; i < 8; ++i)
    Board(stands, h, "Board Ribbon " + std::to_string(i + 1), {-42 + 12.0f * float(i), 12.9f, 25.9f}, 0, 11.8f, 1.7f,
          look);

  // The stands stop balls and aiming rays.
  const float lowerTilt = std::atan2(11.3f, 17.7f) * Math::Rad2Deg;
  // The tilt comes from the lower tier's rise of 12.5 - 1.2 = 11.3 m over a run of 26 - 8.3 = 17.7
  // m, about 32.6 degrees. The negative turn about x raises the far end. If the tier's corners
  // change, this slab has to be adjusted by hand.
  SolidBox(stands, "StandGoalLower", {0, 6.4f, 17.6f}, {2 * x, 1, 21.3f}, "Wall", {-lowerTilt, 0, 0});
  SolidBox(stands, "StandGoalUpper", {0, 21.2f, 35.6f}, {2 * x, 1, 22}, "Wall", {-37, 0, 0});
  for (float sx : {-1.0f, 1.0f})
    SolidBox(stands, sx < 0 ? "StandLeft" : "StandRight", {sx * 50, 7, -32}, {21, 1, 116}, "Wall",
             {0, 0, sx * lowerTilt});
}

// Scenery only: no Light is added here, and the scene is lit by the sun made in BuildStadium.
void BuildFloodlights(GameObject& root) {
  MeshKit k(2);
  for (float sx : {-1.0f, 1.0f})
    for (float z : {52.0f, -70.0f}) {
      const Vector3 base{sx * 70, 0, z};
      k.AddBox(base + Vector3{0, 24, 0}, {1.2f, 48, 1.2f}, 0, {1, 1, 1, 1}, 1);
      // Aims each head from its height of 50 m at a point 20 m above the middle of the pitch at z
      // = -20.
      const Vector3 towards = glm::normalize(Vector3{-base.x, -30, -base.z - 20});
      // right is level and up completes the frame, so the lamp grid lies square to the aim. This
      // needs an aim that is not vertical, which holds because the pylons stand 70 m to the side.
      const Vector3 right = glm::normalize(glm::cross(Vector3{0, 1, 0}, towards));
      const Vector3 up = glm::cross(towards, right);
      const Vector3 c = base + Vector3{0, 50, 0};
      k.AddBox(c - towards * 0.5f, {9, 5, 0.8f}, 0, {1, 1, 1, 1}, 1);
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
          // Four columns 2.2 m apart and three rows 1.5 m apart, centred on the head: the offsets
          // run from -3.3 to 3.3 and from -1.5 to 1.5.
          const Vector3 o = c + right * (-3.3f + 2.2f * float(i)) + up * (-1.5f + 1.5f * float(j)) + towards * 0.1f;
          FacingQuad(k, o - right * 0.9f - up * 0.6f, o - right * 0.9f + up * 0.6f, o + right * 0.9f + up * 0.6f,
                     o + right * 0.9f - up * 0.6f, towards, 1);
        }
    }
  auto lamp = std::make_shared<Material>(Shader::Unlit);
  lamp->name = "Floodlights";
  lamp->SetColor({1, 0.98f, 0.9f, 1});
  Show(Child(root, "Floodlights"), k.Build("Floodlights"), {LitMaterial("Pylon", kSteel), lamp});
}

void BuildBall(GameObject& root, StadiumHandles& h, const StadiumLook& look) {
  GameObject& parent = Child(root, "BallParent");
  // The centre is one radius above the ground, so the ball starts at rest on the spot instead of
  // dropping or being pushed out of the grass.
  GameObject& ball = Child(parent, "Ball", {0, Size::kBallRadius, -Size::kPenaltySpot});
  ball.tag = "Ball";
  auto material = LitMaterial("Ball", {1, 1, 1, 1}, look.ball);
  Show(ball, Shapes::Sphere(Size::kBallRadius, 24, 16), {material});
  auto& collider = ball.AddComponent<SphereCollider>();
  collider.radius = Size::kBallRadius;
  collider.material.bounciness = 0.55f;
  collider.material.friction = 0.5f;
  auto& body = ball.AddComponent<Rigidbody>();
  body.mass = Size::kBallMass;
  body.drag = 0.05f;
  body.angularDrag = 0.4f;
  body.maxAngularVelocity = 60;
  // A hard shot could pass a thin collider between two steps: at 30 m/s a 0.02 s step covers 0.6
  // m, while the net's boxes are 0.1 m thick.
  body.collisionDetectionMode = CollisionDetectionMode::Continuous;
  auto& trail = ball.AddComponent<TrailRenderer>();
  trail.time = 0.2f;
  trail.startWidth = 0.16f;
  trail.endWidth = 0;
  trail.startColor = {1, 1, 1, 0.55f};
  trail.endColor = {1, 1, 1, 0};
  // The shadow hangs under the root, not under the ball, so it does not roll with it. It is made
  // after the ball has been placed, since it takes its first position straight away.
  GroundShadow& shadow = MakeGroundShadow(root, ball, 0.45f, Size::kBallRadius);

  h.ballParent = &parent;
  h.ball = &ball;
  h.ballBody = &body;
  h.ballTrail = &trail;
  h.ballMaterial = material;
  h.ballShadow = &shadow.gameObject();
}

void BuildCameras(GameObject& root, StadiumHandles& h) {
  GameObject& main = Child(root, "Main Camera");
  main.tag = "MainCamera";
  Camera& camera = main.AddComponent<Camera>();
  camera.fieldOfView = 43;
  camera.nearClipPlane = 0.3f;
  camera.farClipPlane = 1000;
  camera.backgroundColor = {0.05f, 0.10f, 0.20f, 1};
  // This sets a world position, whereas Child takes local ones; the two agree while the root stays
  // at the world origin without a turn.
  PlaceCameraBehindBall(main.transform(), {0, 0, -Size::kPenaltySpot});
  h.mainCameraObject = &main;
  h.mainCamera = &camera;

  GameObject& back = Child(root, "Back Camera", {0, 1, 10});
  Camera& reverse = back.AddComponent<Camera>();
  reverse.fieldOfView = 43;
  reverse.depth = -1;
  // Copied from the main camera, which must therefore be set up first.
  reverse.backgroundColor = camera.backgroundColor;
  back.transform().LookAt(Vector3{0, 0, -Size::kPenaltySpot});
  // Starts switched off, so the main camera has the view until game code enables this one from
  // behind the goal.
  reverse.SetEnabled(false);
  h.backCameraObject = &back;
  h.backCamera = &reverse;
}

}  // namespace

// Puts the camera on the line from the goal's centre through the ball, 5 m beyond the ball,
// looking at the goal and 6 degrees down. A ball at x = 3, z = -4 gives the direction (-0.6, 0.8)
// and a camera at (6, 1.7, -8). The ball's own height is ignored.
void PlaceCameraBehindBall(Transform& camera, const Vector3& ball) {
  const Vector2 flat{-ball.x, -ball.z};
  // A ball right on the goal's centre has no direction to normalise, so the view falls back to
  // looking along +z.
  const Vector2 d = glm::length(flat) > 1e-6f ? glm::normalize(flat) : Vector2{0, 1};
  const float a = std::atan2(d.x, d.y);
  const float behind = -5, height = 1.7f;
  camera.SetPosition({ball.x + behind * std::sin(a), height, ball.z + behind * std::cos(a)});
  camera.SetEulerAngles({6, a * Math::Rad2Deg, 0});
}

StadiumHandles BuildStadium(Player& /*player*/, GameObject& pitchRoot, const StadiumLook& given,
                            StadiumOptions options) {
  // The builders below read textures and colours from this filled copy, so pass look, not given,
  // to new ones.
  const StadiumLook look = given.WithFallbacks();
  StadiumHandles h;

  GameObject& sun = Child(pitchRoot, "Sun");
  sun.transform().SetRotation(Math::LookRotation(kSunDirection));
  Light& light = sun.AddComponent<Light>();
  light.color = {1, 0.97f, 0.90f, 1};
  light.intensity = 0.95f;
  h.sun = &sun;

  BuildSky(pitchRoot);
  h.pitch = &BuildGrass(pitchRoot, look);
  BuildGoal(pitchRoot, h);
  BuildBoardsAndWall(pitchRoot, h, look);
  BuildStands(pitchRoot, h, look);
  BuildFloodlights(pitchRoot);
  BuildBall(pitchRoot, h, look);

  if (options.buildKeeper) {
    // The figure is built facing its own +z, so half a turn makes it face the shooter. It is
    // placed before BuildKeeper runs because the shadow made there reads the hips' position at
    // once.
    GameObject& keeper = Child(pitchRoot, "GoalKeeper", {0, 0, Size::kKeeperDepth}, {0, 180, 0});
    h.keeperParts = BuildKeeper(keeper, look, &pitchRoot);
    h.keeper = &keeper;
  }
  // The keeper and defender handles keep their default values when those parts are not requested,
  // so callers have to check them before use.
  if (options.defenders > 0) h.defenders = BuildDefenderPool(pitchRoot, look, options.defenders);
  BuildCameras(pitchRoot, h);
  return h;
}

}  // namespace Penalty
