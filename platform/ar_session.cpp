/*
 * Keeps the planes, clock and device pose of an AR session, simulates such a session in a
 * furnished desktop room, and draws the planes found. A hook calls Tick, which advances the clock,
 * lets Advance move the device and upsert planes, then raises PlanesChanged if something changed.
 * ArCameraDriver copies the pose in the same phase, so the session must be installed before a
 * driver wakes, or the camera would lag one frame. ArPlaneVisualizer does not wait for the event:
 * in LateUpdate it compares the session's plane list with its own objects.
 */
#include "platform/ar_session.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shapes.h"
#include "engine/render/texture.h"

namespace Terrace {

// ---- the session's shared state ----------------------------------------------------

void ArSession::SetPlaneDetection(bool detect) { detecting_ = detect; }

// An unknown id changes nothing. No event is raised, as ArPlaneVisualizer reads the flag itself in
// every LateUpdate.
void ArSession::SetPlaneVisible(int64_t trackableId, bool visible) {
  for (auto& p : planes_)
    if (p.trackableId == trackableId) p.visible = visible;
}

void ArSession::SetAllPlanesVisible(bool visible) {
  for (auto& p : planes_) p.visible = visible;
}

void ArSession::UpsertPlane(ArPlane plane) {
  // The stamp restarts the visualiser's fade and makes it rebuild the mesh, so each upsert brings
  // a visible plane back to full opacity, even if its boundary is the same.
  plane.boundaryChangedAt = seconds_;
  for (auto& p : planes_) {
    if (p.trackableId == plane.trackableId) {
      // The stored flag is carried over, because the incoming plane knows nothing of an earlier
      // hide request and could bring a hidden plane back.
      plane.visible = p.visible;
      p = std::move(plane);
      changed_ = true;
      return;
    }
  }
  planes_.push_back(std::move(plane));
  changed_ = true;
}

void ArSession::RemovePlane(int64_t trackableId) {
  auto it = std::remove_if(planes_.begin(), planes_.end(), [&](const ArPlane& p) { return p.trackableId == trackableId; });
  if (it == planes_.end()) return;
  planes_.erase(it, planes_.end());
  changed_ = true;
}

namespace {

// Point in a convex polygon (either winding), 2D.
bool InsideConvex(const std::vector<Vector2>& polygon, Vector2 p) {
  if (polygon.size() < 3) return false;
  // The point is inside if it lies on the same side of every edge; the first non-zero cross
  // product fixes that side. For the square (-1,-1), (1,-1), (1,1), (-1,1) and the point (2,0),
  // the first edge gives 2 and the second -2, so it is outside.
  int sign = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Vector2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    // On the line of an edge neither side is decided, so points on the boundary count as inside.
    if (cross == 0) continue;
    const int s = cross > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return true;
}

}  // namespace

// Hidden planes are hit too, since visible is not consulted, and hits come back nearest first.
// Example: from (0,1.5,0) along (0,-0.6,0.8) to a floor at height 0, denom is -0.6 and t = -1.5 /
// -0.6 = 2.5, so the point is (0,0,2).
std::vector<ArRaycastHit> ArSession::Raycast(const Ray& ray, TrackableType types) const {
  std::vector<ArRaycastHit> hits;
  if ((static_cast<uint32_t>(types) & static_cast<uint32_t>(TrackableType::PlaneWithinPolygon)) == 0) return hits;
  for (const auto& plane : planes_) {
    const Vector3 normal = plane.pose.Up();
    const float denom = glm::dot(normal, ray.direction);
    if (std::abs(denom) < 1e-6f) continue;
    // t counts in lengths of ray.direction, so it is a true distance only for a unit direction. A
    // negative t lies behind the origin.
    const float t = glm::dot(plane.pose.position - ray.origin, normal) / denom;
    if (t < 0) continue;
    const Vector3 point = ray.origin + ray.direction * t;
    // Boundaries are kept in the plane's own frame, with local z as the second coordinate, so the
    // point is moved there before the test.
    const Vector3 local = glm::inverse(plane.pose.rotation) * (point - plane.pose.position);
    if (!InsideConvex(plane.boundary, {local.x, local.z})) continue;
    ArRaycastHit hit;
    hit.distance = t;
    hit.pose.position = point;
    hit.pose.rotation = plane.pose.rotation;
    hit.trackableId = plane.trackableId;
    hits.push_back(hit);
  }
  std::sort(hits.begin(), hits.end(), [](const ArRaycastHit& a, const ArRaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

void ArSession::Tick(Player& player, double seconds) {
  // The clock moves first, so planes upserted in Advance carry this tick's time.
  seconds_ += seconds;
  Advance(player, seconds);
  // Several changes in one tick raise a single event. With detection off the change stays in the
  // plane list, but its event is dropped, not postponed, as the flag is cleared either way.
  if (changed_ && detecting_) PlanesChanged.Raise();
  changed_ = false;
}

void ArSession::BuildCameraBackground(Player&) {}
void ArSession::Move(const ScriptCommand&) {}

ArSession& InstallArSession(Player& player, std::shared_ptr<ArSession> session) {
  ArSession& ref = player.services().Provide<ArSession>(session);
  struct Ticker {
    Subscription hook;
  };
  // The hook lives as long as the session: the session's holder keeps the subscription.
  auto ticker = std::make_shared<Ticker>();
  // Unscaled time keeps the tracking at real speed when game time is slowed. The weak pointer
  // keeps the hook from holding the session alive.
  ticker->hook = player.AddHook(FramePhase::AfterInput, [&player, weak = std::weak_ptr<ArSession>(session)] {
    if (auto s = weak.lock()) s->Tick(player, player.time().unscaledDeltaTime);
  });
  player.services().Provide<Ticker>(ticker);
  return ref;
}

// ---- the camera follows the device --------------------------------------------------

void ArCameraDriver::Awake() {
  auto follow = [this] {
    if (auto* session = player().services().Find<ArSession>()) {
      transform().SetPosition(session->DevicePose().position);
      transform().SetRotation(session->DevicePose().rotation);
    }
  };
  // Takes the pose at once, so the camera is already placed before the hook first runs.
  follow();
  // After the session's tick (hooks run in subscription order; the session's came first).
  hook_ = player().AddHook(FramePhase::AfterInput, follow);
}

// ---- the desktop room ---------------------------------------------------------------

namespace {

constexpr float kRoomHalfWidth = 3.0f;  // x, metres
constexpr float kRoomHalfDepth = 4.0f;  // z
constexpr float kRoomHeight = 2.6f;

// A repeating procedural texture: plank rows for the floor, a soft stripe for walls.
std::shared_ptr<Texture> Planks() {
  auto t = std::make_shared<Texture>(128, 128);
  for (int y = 0; y < 128; ++y) {
    const int row = y / 16;
    for (int x = 0; x < 128; ++x) {
      const int seam = (x + row * 37) % 128;
      const bool edge = (y % 16) == 0 || seam == 0;
      const float grain = 0.92f + 0.08f * std::sin(static_cast<float>(x) * 0.21f + static_cast<float>(row) * 1.7f);
      // grain stays between 0.84 and 1, so no channel exceeds its base colour and the byte casts
      // cannot overflow.
      const float base = edge ? 0.55f : grain;
      t->SetPixel(x, y, {static_cast<uint8_t>(170 * base), static_cast<uint8_t>(122 * base),
                         static_cast<uint8_t>(80 * base), 255});
    }
  }
  t->wrapMode = WrapMode::Repeat;
  return t;
}

std::shared_ptr<Texture> Wallpaper(Color32 a, Color32 b) {
  auto t = std::make_shared<Texture>(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) t->SetPixel(x, y, (x / 8) % 2 ? a : b);
  t->wrapMode = WrapMode::Repeat;
  return t;
}

std::shared_ptr<Texture> WindowView() {
  auto t = std::make_shared<Texture>(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool frame = x < 3 || x > 60 || y < 3 || y > 60 || std::abs(x - 32) < 2 || std::abs(y - 32) < 2;
      const bool hills = y < 18 + static_cast<int>(5 * std::sin(static_cast<float>(x) * 0.15f));
      Color32 c = frame ? Color32{245, 245, 240, 255}
                        : (hills ? Color32{84, 140, 74, 255}
                                 : Color32{static_cast<uint8_t>(150 + y), static_cast<uint8_t>(190 + y / 2), 235, 255});
      t->SetPixel(x, y, c);
    }
  t->wrapMode = WrapMode::Repeat;
  return t;
}

// Puts each piece on the room layer, the only one the background camera draws. Position and angles
// are relative to the parent.
GameObject& RoomPiece(GameObject& parent, const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m,
                      Vector3 position, Vector3 euler = {0, 0, 0}) {
  GameObject& o = parent.CreateChild(name);
  o.layer = DesktopArSession::kRoomLayer;
  o.transform().SetLocalPosition(position);
  o.transform().SetLocalEulerAngles(euler);
  o.AddComponent<MeshFilter>().mesh = std::move(mesh);
  o.AddComponent<MeshRenderer>().SetMaterial(std::move(m));
  return o;
}

std::shared_ptr<Material> Lit(Vector4 color, std::shared_ptr<Texture> texture = nullptr, Vector2 tiling = {1, 1}) {
  auto m = std::make_shared<Material>(Shader::Lit);
  m->SetColor(color);
  if (texture) {
    m->SetMainTexture(std::move(texture));
    m->SetTextureScale("_MainTex", tiling);
  }
  m->SetInt("_CullMode", 0);
  return m;
}

}  // namespace

// A zero step publishes the starting pose, so that DevicePose is usable before the first tick.
DesktopArSession::DesktopArSession() { Integrate({0, 0, 0}, 0, 0); }

void DesktopArSession::BuildCameraBackground(Player& player) {
  GameObject& room = player.CreateObject("ArCameraBackground");
  room.layer = kRoomLayer;
  auto floor = Lit({1, 1, 1, 1}, Planks(), {3, 4});
  auto wall = Lit({1, 1, 1, 1}, Wallpaper({232, 226, 210, 255}, {222, 214, 196, 255}), {6, 3});
  auto ceiling = Lit({0.96f, 0.96f, 0.94f, 1});
  const float w = kRoomHalfWidth * 2, d = kRoomHalfDepth * 2;
  RoomPiece(room, "Floor", Shapes::Plane(w, d), floor, {0, 0, 0});
  RoomPiece(room, "Ceiling", Shapes::Plane(w, d), ceiling, {0, kRoomHeight, 0}, {180, 0, 0});
  RoomPiece(room, "WallFront", Shapes::Quad(w, kRoomHeight), wall, {0, kRoomHeight / 2, kRoomHalfDepth}, {0, 180, 0});
  RoomPiece(room, "WallBack", Shapes::Quad(w, kRoomHeight), wall, {0, kRoomHeight / 2, -kRoomHalfDepth});
  RoomPiece(room, "WallLeft", Shapes::Quad(d, kRoomHeight), wall, {-kRoomHalfWidth, kRoomHeight / 2, 0}, {0, -90, 0});
  RoomPiece(room, "WallRight", Shapes::Quad(d, kRoomHeight), wall, {kRoomHalfWidth, kRoomHeight / 2, 0}, {0, 90, 0});
  // The window on the front wall, a rug and a sofa against the left wall.
  auto window = std::make_shared<Material>(Shader::Unlit);
  window->SetMainTexture(WindowView());
  window->SetInt("_CullMode", 0);
  // One centimetre in front of the wall, as two surfaces at the same depth would flicker; the rug
  // floats 5 mm over the floor for the same reason.
  RoomPiece(room, "Window", Shapes::Quad(1.6f, 1.1f), window, {0.6f, 1.5f, kRoomHalfDepth - 0.01f}, {0, 180, 0});
  RoomPiece(room, "Rug", Shapes::Plane(1.8f, 1.2f), Lit({0.55f, 0.16f, 0.18f, 1}), {0.2f, 0.005f, 1.2f});
  auto fabric = Lit({0.20f, 0.33f, 0.52f, 1});
  GameObject& sofa = room.CreateChild("Sofa");
  sofa.layer = kRoomLayer;
  sofa.transform().SetLocalPosition({-kRoomHalfWidth + 0.5f, 0, 1.0f});
  // Turned so that its local +z faces into the room: the back at local z = -0.35 lands at x = -2.5
  // - 0.35 = -2.85, close to the left wall at -3.
  sofa.transform().SetLocalEulerAngles({0, 90, 0});
  RoomPiece(sofa, "Seat", Shapes::Box({2.0f, 0.45f, 0.9f}), fabric, {0, 0.225f, 0});
  RoomPiece(sofa, "Back", Shapes::Box({2.0f, 0.5f, 0.2f}), fabric, {0, 0.65f, -0.35f});
  RoomPiece(sofa, "ArmLeft", Shapes::Box({0.2f, 0.3f, 0.9f}), fabric, {-0.9f, 0.6f, 0});
  RoomPiece(sofa, "ArmRight", Shapes::Box({0.2f, 0.3f, 0.9f}), fabric, {0.9f, 0.6f, 0});
  RoomPiece(room, "Lamp", Shapes::Cylinder(0.05f, 1.6f), Lit({0.2f, 0.2f, 0.2f, 1}), {2.4f, 0.8f, 3.2f});
  RoomPiece(room, "Shade", Shapes::Cylinder(0.25f, 0.3f), Lit({0.98f, 0.92f, 0.75f, 1}), {2.4f, 1.7f, 3.2f});

  // The background camera draws the room first; the AR camera draws over it with a
  // depth-only clear, like the phone's camera picture behind the AR content.
  GameObject& cam = player.CreateObject("ArBackgroundCamera");
  Camera& camera = cam.AddComponent<Camera>();
  camera.depth = -100;
  camera.cullingMask = 1u << kRoomLayer;
  camera.nearClipPlane = 0.05f;
  camera.farClipPlane = 50;
  camera.backgroundColor = {0.1f, 0.1f, 0.1f, 1};
  // Tied to the device pose, so that the room shifts and turns as the device moves.
  cam.AddComponent<ArCameraDriver>();
}

// Only queues: Advance plays all queued motions at the same time, not one after another, and adds
// them to the keys. For a turn, amount.x is yaw and amount.y pitch, in degrees; otherwise amount
// is a walk relative to the heading.
void DesktopArSession::Move(const ScriptCommand& command) {
  Motion m;
  m.turn = command.kind == ScriptCommand::Kind::Turn;
  m.amount = command.motion;
  m.duration = command.duration;
  motions_.push_back(m);
}

void DesktopArSession::Integrate(const Vector3& walk, float yaw, float pitch) {
  yaw_ = Math::Repeat(yaw_ + yaw, 360);
  pitch_ = std::clamp(pitch_ + pitch, -85.0f, 85.0f);
  // Walking uses the heading alone, so looking down does not drive the device into the floor. The
  // new yaw already counts for this step: at yaw 90 a walk of z = 1 moves it 1 m along +x.
  const Quaternion heading = Math::AngleAxis(yaw_, Math::Up);
  position_ += heading * Vector3{walk.x, 0, walk.z} + Vector3{0, walk.y, 0};
  ArPose pose;
  pose.position = position_;
  // Pitch up is a negative rotation about x (y up, z forward).
  pose.rotation = heading * Math::AngleAxis(-pitch_, Math::Right);
  SetPose(pose);
}

void DesktopArSession::Advance(Player& player, double seconds) {
  const float dt = static_cast<float>(seconds);
  Vector3 walk{0, 0, 0};
  float yaw = 0, pitch = 0;
  const Input& in = player.input();
  if (in.GetKey(KeyCode::W)) walk.z += kWalkSpeed * dt;
  if (in.GetKey(KeyCode::S)) walk.z -= kWalkSpeed * dt;
  if (in.GetKey(KeyCode::D)) walk.x += kWalkSpeed * dt;
  if (in.GetKey(KeyCode::A)) walk.x -= kWalkSpeed * dt;
  if (in.GetKey(KeyCode::Right)) yaw += kTurnSpeed * dt;
  if (in.GetKey(KeyCode::Left)) yaw -= kTurnSpeed * dt;
  if (in.GetKey(KeyCode::Up)) pitch += kTurnSpeed * dt;
  if (in.GetKey(KeyCode::Down)) pitch -= kTurnSpeed * dt;
  for (auto& m : motions_) {
    // Each motion adds the share of its total that falls in this tick, so the shares sum to the
    // whole amount at whatever frame rate. A 2 m walk over 1 s gets 0.5 m from a 0.25 s tick, and
    // a late last tick is capped at 1. A duration of 0 or less gives everything at once.
    const double before = m.duration <= 0 ? 0 : std::min(1.0, m.done / m.duration);
    m.done += seconds;
    const double after = m.duration <= 0 ? 1 : std::min(1.0, m.done / m.duration);
    const float part = static_cast<float>(after - before);
    if (m.turn) {
      yaw += m.amount.x * part;
      pitch += m.amount.y * part;
    } else {
      walk += m.amount * part;
    }
  }
  std::erase_if(motions_, [](const Motion& m) { return m.done >= m.duration; });
  const bool moving = glm::length(walk) > 1e-6f || std::abs(yaw) > 1e-6f || std::abs(pitch) > 1e-6f;
  Integrate(walk, yaw, pitch);
  if (!PlaneDetection()) return;
  // Only time in motion counts, so standing still does not find the floor. The total is not reset
  // here, so once past the threshold GrowFloor runs on later ticks even at rest.
  if (moving) movingSeconds_ += seconds;
  if (movingSeconds_ >= kMovementToFind) GrowFloor();
}

void DesktopArSession::GrowFloor() {
  // Where the view's centre meets the floor, within about 4 m; the found area takes in a
  // metre around it (and the floor under the device).
  const ArPose& pose = DevicePose();
  const Vector3 forward = pose.Forward();
  Vector3 seen = pose.position;
  // Looking less than about 3 degrees below the horizon leaves seen at the device. Otherwise t is
  // height / -forward.y: 1.5 m up with forward.y = -0.6 gives 2.5 m, while -0.3 would give 5 and
  // is cut to 4.
  if (forward.y < -0.05f) {
    const float t = std::min(-pose.position.y / forward.y, 4.0f);
    seen = pose.position + forward * t;
  }
  const float reach = 1.0f;
  // The box spans both spots plus 1 m, clipped to the room. A device at x = 0, z = 0 that sees z =
  // 2 gives x from -1 to 1 and z from -1 to 3.
  float minX = std::max(-kRoomHalfWidth, std::min(seen.x, pose.position.x) - reach);
  float maxX = std::min(kRoomHalfWidth, std::max(seen.x, pose.position.x) + reach);
  float minZ = std::max(-kRoomHalfDepth, std::min(seen.z, pose.position.z) - reach);
  float maxZ = std::min(kRoomHalfDepth, std::max(seen.z, pose.position.z) + reach);
  // The union with the earlier area keeps the floor from shrinking when the device looks
  // elsewhere.
  if (floorFound_) {
    minX = std::min(minX, minX_);
    maxX = std::max(maxX, maxX_);
    minZ = std::min(minZ, minZ_);
    maxZ = std::max(maxZ, maxZ_);
    // A change under 5 cm is not reported (tracking noise on a device).
    if (std::abs(minX - minX_) < 0.05f && std::abs(maxX - maxX_) < 0.05f && std::abs(minZ - minZ_) < 0.05f &&
        std::abs(maxZ - maxZ_) < 0.05f)
      return;
  }
  floorFound_ = true;
  minX_ = minX, maxX_ = maxX, minZ_ = minZ, maxZ_ = maxZ;
  ArPlane floor;
  // A fixed id makes UpsertPlane replace this one floor instead of adding a plane each time.
  floor.trackableId = 1;
  floor.alignment = ArPlaneAlignment::HorizontalUp;
  floor.pose.position = {(minX + maxX) / 2, 0, (minZ + maxZ) / 2};
  const float hx = (maxX - minX) / 2, hz = (maxZ - minZ) / 2;
  // Corners are relative to the centre: x from -1 to 1 and z from -1 to 3 give centre z = 1, hx =
  // 1 and hz = 2.
  floor.boundary = {{-hx, -hz}, {hx, -hz}, {hx, hz}, {-hx, hz}};
  UpsertPlane(std::move(floor));
}

// ---- tests --------------------------------------------------------------------------

void TestArSession::PutPlane(ArPlane plane) { UpsertPlane(std::move(plane)); }

// ---- the plane visualiser -----------------------------------------------------------

float ArPlaneVisualizer::OpacityOf(const ArPlane& plane, double now) const {
  if (!plane.visible) return 0;
  // Opacity is full for fadeAfter seconds since the last boundary change, then falls linearly.
  // With fadeAfter 2 and fadeDuration 4, a plane settled for 3 s has 1 - 1 / 4 = 0.75.
  const double settled = now - plane.boundaryChangedAt;
  if (settled <= fadeAfter) return 1;
  if (fadeDuration <= 0) return 0;
  return static_cast<float>(std::max(0.0, 1.0 - (settled - fadeAfter) / fadeDuration));
}

namespace {

// The fill: the boundary inset by the feather at full alpha, the boundary itself at alpha 0.
void BuildFill(Mesh& mesh, const ArPlane& plane, float feather) {
  const auto& b = plane.boundary;
  const size_t n = b.size();
  Vector2 centre{0, 0};
  for (auto p : b) centre += p;
  centre /= static_cast<float>(n);
  std::vector<Vector3> positions;
  std::vector<Vector4> colors;
  // Vertex 0 is the centre, 1 to n the inset ring, n + 1 to 2n the boundary; the triangle indices
  // below rely on this order.
  positions.reserve(2 * n + 1);
  positions.push_back({centre.x, 0, centre.y});
  colors.push_back({1, 1, 1, 1});
  for (auto p : b) {
    const Vector2 toCentre = centre - p;
    const float len = glm::length(toCentre);
    // A corner closer to the centre than the feather collapses onto it, so the inset cannot
    // overshoot to the far side.
    const Vector2 inner = len > feather ? p + toCentre * (feather / len) : centre;
    positions.push_back({inner.x, 0, inner.y});
    colors.push_back({1, 1, 1, 1});
  }
  for (auto p : b) {
    positions.push_back({p.x, 0, p.y});
    colors.push_back({1, 1, 1, 0});
  }
  std::vector<uint32_t> tris;
  for (uint32_t i = 0; i < n; ++i) {
    // The modulo closes the ring. With n = 4 and i = 3, a = 4, c = 1, oa = 8 and oc = 5: one
    // triangle of the inner fan and two of the fading rim.
    const uint32_t a = 1 + i, c = 1 + (i + 1) % static_cast<uint32_t>(n);
    tris.insert(tris.end(), {0, a, c});
    const uint32_t oa = a + static_cast<uint32_t>(n), oc = c + static_cast<uint32_t>(n);
    tris.insert(tris.end(), {a, oa, oc, a, oc, c});
  }
  mesh.Clear();
  mesh.SetVertices(std::move(positions));
  mesh.SetColors(std::move(colors));
  mesh.SetTriangles(std::move(tris));
  mesh.RecalculateNormals();
  mesh.RecalculateBounds();
}

}  // namespace

void ArPlaneVisualizer::LateUpdate() {
  auto* session = player().services().Find<ArSession>();
  if (!session) return;
  const double now = session->SessionSeconds();
  // Drop planes that went away.
  for (auto& s : shown_) {
    const bool alive = std::any_of(session->Planes().begin(), session->Planes().end(),
                                   [&](const ArPlane& p) { return p.trackableId == s.id; });
    if (!alive) {
      if (GameObject* o = s.object.Get()) player().Destroy(*o);
      // -1 marks the entry for the erase below, so no plane may use it as its id.
      s.id = -1;
    }
  }
  std::erase_if(shown_, [](const Shown& s) { return s.id == -1; });
  for (const auto& plane : session->Planes()) {
    auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.id == plane.trackableId; });
    if (it == shown_.end()) {
      GameObject& o = gameObject().CreateChild("ArPlane");
      o.AddComponent<MeshFilter>().mesh = std::make_shared<Mesh>();
      auto m = std::make_shared<Material>(Shader::VertexColor);
      m->SetRenderMode(RenderMode::Transparent);
      m->SetInt("_CullMode", 0);
      m->SetColor(color);
      o.AddComponent<MeshRenderer>().SetMaterial(m);
      shown_.push_back({plane.trackableId, Weak<GameObject>(o), 0, -1});
      // push_back may move the vector's storage, so the old iterator is no longer valid.
      it = shown_.end() - 1;
    }
    GameObject* o = it->object.Get();
    if (!o) continue;
    // The mesh is rebuilt only when a new stamp arrives; while a plane rests, just its opacity is
    // updated each frame.
    if (it->changedAt != plane.boundaryChangedAt) {
      it->changedAt = plane.boundaryChangedAt;
      // Slightly above the plane, so that the fill never fights with the floor's depth.
      o->transform().SetPosition(plane.pose.position + plane.pose.Up() * 0.002f);
      o->transform().SetRotation(plane.pose.rotation);
      BuildFill(*o->GetComponent<MeshFilter>()->mesh, plane, featherWidth);
    }
    const float opacity = OpacityOf(plane, now);
    auto* renderer = o->GetComponent<MeshRenderer>();
    // A hidden or fully faded plane is switched off rather than drawn at zero opacity, and comes
    // back once its opacity rises.
    renderer->SetEnabled(opacity > 0);
    renderer->GetMaterial()->SetFloat("_Opacity", opacity);
  }
}

}  // namespace Terrace
