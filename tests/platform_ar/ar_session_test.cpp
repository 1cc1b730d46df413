// The AR session: plane notifications only while detection runs, hit tests inside a
// plane's boundary, the desktop device moved by walk and turn, the desktop floor found
// only after the device has moved for a while and growing as more is seen, and the plane
// visualiser's feathered edge and fade.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"
#include "platform/ar_session.h"
#include "tests/support/test_player.h"

using namespace Terrace;
using Terrace::Testing::TestPlayer;

namespace {

ArPlane Floor(int64_t id, float half, Vector3 centre = {0, 0, 0}) {
  ArPlane p;
  p.trackableId = id;
  p.pose.position = centre;
  p.boundary = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  return p;
}

struct Fixture {
  TestPlayer t{0.1};
  std::shared_ptr<TestArSession> test = std::make_shared<TestArSession>();
  std::shared_ptr<DesktopArSession> desktop = std::make_shared<DesktopArSession>();
  int changes = 0;
  Subscription counted;
  template <class S>
  S& Use(std::shared_ptr<S> session) {
    InstallArSession(t.player(), session);
    counted = session->PlanesChanged.Subscribe([this] { ++changes; });
    t->scenes().Register(0, "Empty", [](Player&) {});
    t.Boot();
    return *session;
  }
};

}  // namespace

TEST(ArSession, PlaneChangesAreNotifiedOnlyWhileDetecting) {
  Fixture f;
  TestArSession& s = f.Use(f.test);
  s.PutPlane(Floor(1, 1));
  f.t.RunFrames(1);
  EXPECT_EQ(f.changes, 0);  // found while detection was off: kept, not notified
  EXPECT_EQ(s.Planes().size(), 1u);
  s.SetPlaneDetection(true);
  s.PutPlane(Floor(1, 2));
  s.PutPlane(Floor(2, 1, {3, 0, 0}));
  f.t.RunFrames(2);
  EXPECT_EQ(f.changes, 1);  // one notification for the frame's changes
  s.DropPlane(2);
  f.t.RunFrames(1);
  EXPECT_EQ(f.changes, 2);
  s.SetPlaneVisible(1, false);
  f.t.RunFrames(1);
  EXPECT_EQ(f.changes, 2);
  EXPECT_FALSE(s.Planes()[0].visible);
  s.PutPlane(Floor(1, 3));  // a grown plane keeps its visibility
  EXPECT_FALSE(s.Planes()[0].visible);
}

TEST(ArSession, HitTestsFindPlanesWithinTheirBoundaryNearestFirst) {
  Fixture f;
  TestArSession& s = f.Use(f.test);
  s.PutPlane(Floor(1, 1));
  ArPlane table = Floor(2, 0.5f, {0, 0.7f, 0});
  s.PutPlane(table);
  ArPlane wall = Floor(3, 1, {0, 1, 2});
  wall.pose.rotation = Math::Euler(-90, 0, 0);  // its up faces -z, towards the device
  s.PutPlane(wall);

  auto down = s.Raycast(Ray{{0.2f, 1.5f, 0}, {0, -1, 0}});
  ASSERT_EQ(down.size(), 2u);
  EXPECT_EQ(down[0].trackableId, 2);
  EXPECT_NEAR(down[0].distance, 0.8f, 1e-5f);
  EXPECT_EQ(down[1].trackableId, 1);
  EXPECT_NEAR(down[1].pose.position.y, 0, 1e-5f);
  EXPECT_NEAR(down[1].pose.Up().y, 1, 1e-5f);

  auto ahead = s.Raycast(Ray{{0, 1, 0}, {0, 0, 1}});
  ASSERT_EQ(ahead.size(), 1u);
  EXPECT_EQ(ahead[0].trackableId, 3);
  EXPECT_NEAR(ahead[0].pose.Up().z, -1, 1e-5f);

  EXPECT_TRUE(s.Raycast(Ray{{1.5f, 1, 0}, {0, -1, 0}}).empty());           // beyond the floor's edge
  EXPECT_TRUE(s.Raycast(Ray{{0, 1, 0}, {0, 1, 0}}, TrackableType::All).size() == 0);  // pointing away
  EXPECT_TRUE(s.Raycast(Ray{{0.2f, 1.5f, 0}, {0, -1, 0}}, TrackableType::None).empty());
}

TEST(ArSession, TheDesktopDeviceWalksAlongItsHeadingAndTurns) {
  Fixture f;
  DesktopArSession& s = f.Use(f.desktop);
  const Vector3 start = s.DevicePose().position;
  EXPECT_NEAR(start.y, DesktopArSession::kDeviceHeight, 1e-5f);
  ScriptCommand turn;
  turn.kind = ScriptCommand::Kind::Turn;
  turn.motion = {90, 20, 0};  // right, and level again (the device starts 20 degrees down)
  turn.duration = 1;
  s.Move(turn);
  f.t.RunSeconds(0.5);
  EXPECT_NEAR(Math::EulerAngles(s.DevicePose().rotation).y, 45, 0.5f);  // half way through the turn
  f.t.RunSeconds(1);
  const Vector3 forward = s.DevicePose().Forward();
  EXPECT_NEAR(forward.x, 1, 1e-3f);
  EXPECT_NEAR(forward.y, 0, 1e-3f);
  ScriptCommand walk;
  walk.kind = ScriptCommand::Kind::Walk;
  walk.motion = {0, 0, 2};  // two metres ahead: along +x now
  walk.duration = 0;        // at once
  s.Move(walk);
  f.t.RunFrames(1);
  EXPECT_NEAR(s.DevicePose().position.x - start.x, 2, 1e-4f);
  EXPECT_NEAR(s.DevicePose().position.z - start.z, 0, 1e-4f);
}

TEST(ArSession, TheDesktopFloorIsFoundAfterMovingAndGrowsAsItIsSeen) {
  Fixture f;
  DesktopArSession& s = f.Use(f.desktop);
  s.SetPlaneDetection(true);
  f.t.RunSeconds(5);
  EXPECT_TRUE(s.Planes().empty()) << "a still device finds nothing";

  ScriptCommand look;
  look.kind = ScriptCommand::Kind::Turn;
  look.motion = {40, -20, 0};
  look.duration = 4;
  s.Move(look);
  f.t.RunSeconds(1.5);
  EXPECT_TRUE(s.Planes().empty()) << "found too early";
  EXPECT_EQ(f.changes, 0);
  f.t.RunSeconds(1.0);
  ASSERT_EQ(s.Planes().size(), 1u);
  EXPECT_GE(f.changes, 1);
  const auto& floor = s.Planes()[0];
  EXPECT_NEAR(floor.pose.position.y, 0, 1e-6f);
  const float firstWidth = floor.boundary[1].x - floor.boundary[0].x;

  ScriptCommand turn;
  turn.kind = ScriptCommand::Kind::Turn;
  turn.motion = {-150, 0, 0};
  turn.duration = 3;
  s.Move(turn);
  const int before = f.changes;
  f.t.RunSeconds(3.5);
  EXPECT_GT(f.changes, before);
  EXPECT_GT(s.Planes()[0].boundary[1].x - s.Planes()[0].boundary[0].x, firstWidth + 0.5f);

  // The floor under the device gives a hit straight down.
  auto hits = s.Raycast(Ray{s.DevicePose().position, {0, -1, 0}});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].distance, DesktopArSession::kDeviceHeight, 1e-4f);
}

TEST(ArSession, TheVisualiserFeathersEdgesAndFadesSettledPlanes) {
  Fixture f;
  TestArSession& s = f.Use(f.test);
  s.SetPlaneDetection(true);
  auto& vis = f.t->CreateObject("Planes").AddComponent<ArPlaneVisualizer>();
  s.PutPlane(Floor(1, 1));
  f.t.RunFrames(1);
  auto renderers = vis.gameObject().GetComponentsInChildren<MeshRenderer>();
  ASSERT_EQ(renderers.size(), 1u);
  const Mesh& mesh = *renderers[0]->GetComponent<MeshFilter>()->mesh;
  // Centre, inner ring at full alpha 0.2 m inside the boundary, the boundary at alpha 0.
  ASSERT_EQ(mesh.VertexCount(), 9);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FLOAT_EQ(mesh.Colors()[i].w, 1);
    EXPECT_NEAR(glm::length(mesh.Vertices()[i + 4] - mesh.Vertices()[i]), 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(mesh.Colors()[i + 4].w, 0);
  }
  const ArPlane& plane = s.Planes()[0];
  const double changed = plane.boundaryChangedAt;
  EXPECT_FLOAT_EQ(vis.OpacityOf(plane, changed + 1.9), 1);
  EXPECT_LT(vis.OpacityOf(plane, changed + 2.2), 1);
  EXPECT_FLOAT_EQ(vis.OpacityOf(plane, changed + 3), 0);
  f.t.RunSeconds(3);
  EXPECT_FALSE(renderers[0]->Enabled()) << "a settled plane fades out";
  s.PutPlane(Floor(1, 1.5f));
  f.t.RunFrames(1);
  EXPECT_TRUE(renderers[0]->Enabled()) << "a growing plane shows again";
  s.SetAllPlanesVisible(false);
  f.t.RunFrames(1);
  EXPECT_FALSE(renderers[0]->Enabled());
}
