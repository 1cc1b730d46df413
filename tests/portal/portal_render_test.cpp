// The walk through the doorway, rendered through Mesa frame by frame in the desktop's
// room: from outside the 360 world shows through the doorway and the room around it,
// from inside the reverse, and no frame of a slow crossing shows the room (a hole) in
// the middle of the view, where the doorway is.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/image_codec.h"
#include "engine/render/render_service.h"
#include "host/build_order.h"
#include "platform/ar_session.h"
#include "platform/http/fake_http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "portal/portal_controller.h"
#include "portal/portal_mediator.h"
#include "portal/portal_screens.h"
#include "portal/scene/portal_scene.h"
#include "tests/support/test_player.h"

using namespace Terrace;
using namespace ARPortalSubmodule;
using Terrace::Testing::TestPlayer;

namespace {

// The 360 world is one pure colour here, found nowhere in the room.
bool IsWorld(Color32 c) { return c.r > 190 && c.g < 70 && c.b > 190; }

std::string Png(Color32 colour) {
  Texture t(8, 8);
  t.Fill(colour);
  auto png = EncodePng(t);
  return std::string(png.Value().begin(), png.Value().end());
}

std::string Document() {
  return R"({"global": {"crc": "r", "useCache": false},
    "portal": {"totalNumberOfImages": 1, "skydomeScale": "10,10,10", "skydomeRotation": "0,0,0",
               "skydomeImage": "http://club.test/sky.png", "isHotSpots": false}})";
}

}  // namespace

TEST(PortalRender, WalkingThroughTheDoorwayNeverShowsTheWrongWorldInIt) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto gl = GlRenderer::CreateOffscreen();
  ASSERT_TRUE(gl) << gl.ErrorText();
  TestPlayer t(1.0 / 30);
  Player& p = t.player();
  p.screen() = {90, 160, 240};
  auto http = std::make_shared<FakeHttpClient>();
  const std::string sky = Png({255, 0, 255, 255}), other = Png({120, 120, 120, 255});
  http->SetHandler([&](const HttpRequest& r) -> Result<HttpResponse> {
    HttpResponse response;
    response.statusCode = 200;
    response.body = r.url.ends_with("config.json") ? Document() : (r.url.ends_with("sky.png") ? sky : other);
    return response;
  });
  p.services().Provide<PreferenceStore>(std::make_shared<MemoryPreferenceStore>());
  auto settings = std::make_shared<Settings>();
  settings->contentHost = "http://club.test";
  p.services().Provide<Settings>(settings);
  p.services().Provide<SaveFileStore>(std::make_shared<MemorySaveFileStore>());
  InstallHttpClient(p, http);
  auto session = std::make_shared<DesktopArSession>();
  InstallArSession(p, session);
  RenderService& rendering = InstallRenderer(p, std::shared_ptr<Renderer>(std::move(gl).Value()), RenderPolicy::OnRequest);
  p.scenes().Register(Build::kPortal, "Portal", BuildPortalScene);
  t.Boot(Build::kPortal);
  ASSERT_TRUE(t.RunUntil([&] { return !p.FindObjectOfType<LoadingScreen>()->Shown(); }, 5));

  auto move = [&](ScriptCommand::Kind kind, Vector3 amount) {
    ScriptCommand c;
    c.kind = kind;
    c.motion = amount;
    c.duration = 0;
    session->Move(c);
    t.RunFrames(1);
  };
  move(ScriptCommand::Kind::Turn, {0, 20, 0});  // level
  p.FindObjectOfType<PortalMediator>()->OnClickGeneratePortal();
  for (const char* canvas : {"PortalCanvas", "LoadingCanvas"}) p.Find(canvas)->SetActive(false);
  t.RunSeconds(1.5);  // the rim and the skydome have faded in
  move(ScriptCommand::Kind::Walk, {0, 0, -1.2f});  // back, to see the room around the doorway

  auto frame = [&] {
    std::shared_ptr<Texture> picture;
    rendering.RequestCapture([&](Result<std::shared_ptr<Texture>> c) {
      if (c) picture = c.Value();
    });
    t.RunFrames(1);
    return picture;
  };
  const GameObject& door = *p.Find("PlanelessPortal");
  const float doorZ = door.transform().Position().z;

  auto outside = frame();
  ASSERT_TRUE(outside);
  EXPECT_TRUE(IsWorld(outside->GetPixel(45, 80))) << "the 360 world through the doorway";
  EXPECT_FALSE(IsWorld(outside->GetPixel(2, 80))) << "the room beside the doorway";
  EXPECT_FALSE(IsWorld(outside->GetPixel(45, 2))) << "the room above the doorway";

  // A slow walk (0.45 m/s at 30 frames a second) from 2.8 m in front of the doorway to
  // 1.2 m behind it; the middle of the view looks through the doorway or, once through,
  // at the 360 world, in every frame.
  int frames = 0;
  while (session->DevicePose().position.z < doorZ + 1.2f) {
    move(ScriptCommand::Kind::Walk, {0, 0, 0.015f});
    auto picture = frame();
    ASSERT_TRUE(picture);
    const float z = session->DevicePose().position.z - doorZ;
    for (const auto& [x, y] : {std::pair{45, 80}, {35, 70}, {55, 90}, {45, 60}})
      ASSERT_TRUE(IsWorld(picture->GetPixel(x, y))) << "at " << z << " m from the doorway, pixel " << x << "," << y;
    ++frames;
  }
  EXPECT_GT(frames, 200);

  // Inside, looking back: the room through the doorway, the 360 world around it.
  move(ScriptCommand::Kind::Turn, {180, 0, 0});
  move(ScriptCommand::Kind::Walk, {0, 0, -1.4f});  // (backwards: away from the doorway)
  auto inside = frame();
  ASSERT_TRUE(inside);
  EXPECT_FALSE(IsWorld(inside->GetPixel(45, 80))) << "the room back through the doorway";
  EXPECT_TRUE(IsWorld(inside->GetPixel(2, 80))) << "the 360 world beside the doorway";
  EXPECT_TRUE(IsWorld(inside->GetPixel(45, 2))) << "the 360 world above the doorway";
}
