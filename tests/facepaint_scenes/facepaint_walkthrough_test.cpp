// The whole face paint visit, rendered for real (Mesa, off-screen) on the sample content
// and the sample face video, every step a tap through the event system as a fan's finger
// gives it: the team picker, the team's splash, the camera screen with the face wearing
// two designs in turn, a photo and its share. Writes the screenshots of each step to
// build/<preset>/facepaint-shots/ for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/render_service.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "facepaint/ar_face_swapper.h"
#include "facepaint/division_selector.h"
#include "facepaint/facepaint_scenes.h"
#include "facepaint/game_manager.h"
#include "facepaint/load_asset_bundle.h"
#include "facepaint/mask_icon_button.h"
#include "facepaint/native_share.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/face/face_manager.h"
#include "platform/http/curl_http_client.h"
#include "platform/permissions.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "platform/share_sheet.h"
#include "tests/support/loopback_server.h"
#include "tests/support/step_until.h"
#include "tests/support/temp_dir.h"

using namespace Terrace;
using namespace Terrace::Testing;

namespace {

TEST(FacepaintWalkthrough, PickerSplashTwoDesignsAndAPhoto) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto gl = GlRenderer::CreateOffscreen();
  ASSERT_TRUE(gl.Ok()) << "no off-screen GL: " << gl.ErrorText();
  LoopbackServer server;
  server.ServeFolder(TERRACE_SAMPLE_CONTENT_DIR);
  // A team's bundle location is a folder: it answers the location check.
  server.Head(R"(/wvo/Unity/Marvela/UnityAssetBundles/\w+/)",
              [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  ASSERT_TRUE(server.Start());
  TempDir dir("terrace-facepaint-walk");
  const std::string shots = TERRACE_FACEPAINT_SHOTS;
  std::filesystem::create_directories(shots);

  TestPlayer t(1.0 / 30);
  Player& player = t.player();
  RenderService& rendering =
      InstallRenderer(player, std::shared_ptr<Renderer>(std::move(gl).Value()), RenderPolicy::OnRequest);
  UiSystem::Of(player);
  Settings settings;
  settings.contentHost = server.Url();
  settings.values["TERRACE_CAMERA"] = TERRACE_SAMPLE_FACE_VIDEO;
  settings.values["TERRACE_CAMERA_WAIT"] = "1";
  player.services().Provide<Settings>(std::make_shared<Settings>(settings));
  auto prefs = std::make_shared<MemoryPreferenceStore>();
  PrefKeys::SplashText.Write(*prefs, "PINTA TU CARA");
  player.services().Provide<PreferenceStore>(prefs);
  player.services().Provide<SaveFileStore>(std::make_shared<FileSaveFileStore>((dir / "files").string()));
  auto permissions = std::make_shared<TestPermissions>();
  permissions->Set(kCameraPermission, PermissionState::Granted);
  player.services().Provide<PermissionService>(permissions);
  player.services().Provide<BundleCache>(std::make_shared<BundleCache>((dir / "bundles").string()));
  auto sheet = std::make_shared<RecordingShareSheet>();
  player.services().Provide<ShareSheet>(sheet);
  InstallHttpClient(player, CurlHttpClient::Create().Value());
  player.scenes().Register(0, "Start", [](Player&) {});
  player.scenes().Register(Build::kFacepaintTeams, "FacepaintTeams", Facepaint::BuildFacepaintTeamsScene);
  player.scenes().Register(Build::kFacepaintStart, "FacepaintStart", Facepaint::BuildFacepaintStartScene);
  player.scenes().Register(Build::kFacepaintCamera, "FacepaintCamera", Facepaint::BuildFacepaintCameraScene);
  t.Boot(Build::kFacepaintTeams);
  t.RunFrames(1);
  // A tap at the centre of the active UI object of that name, as the input script's.
  auto tap = [&](std::string_view name) {
    auto at = LocateUiObject(player, name);
    ASSERT_TRUE(at) << "no active " << name;
    t.Tap(*at);
  };
  auto shoot = [&](const std::string& name) {
    rendering.RequestScreenshot(shots + "/" + name);
    t.RunFrames(1);
    EXPECT_TRUE(std::filesystem::exists(shots + "/" + name)) << name;
  };

  // The picker: the first league, its six teams, CF Marisma tapped.
  auto* picker = player.FindObjectOfType<Facepaint::DivisionSelector>();
  ASSERT_TRUE(picker);
  tap("MarvelaBrontavelButton");
  EXPECT_EQ(picker->selectID, 0);
  tap("DivisionContinue");
  ASSERT_TRUE(StepRealtimeUntil(t, [&] {
    return picker->teamIconCountBrontavel == 6 &&
           picker->MarvelaBrontavelTeamSelector.Get()->GetComponent<CanvasGroup>()->alpha == 1;
  }));
  t.RunSeconds(0.6);
  GameObject* marisma = player.Find("marisma");
  ASSERT_TRUE(marisma);
  tap("marisma");
  shoot("team-picker.png");
  EXPECT_EQ(PrefKeys::facepaint_url.Read(*prefs), server.Url("/wvo/Unity/Marvela/UnityAssetBundles/marisma/"));
  tap("MarvelaBrontavelContinue");

  // The splash of the team's bundle, then the camera screen.
  ASSERT_TRUE(StepRealtimeUntil(t, [&] {
    GameObject* s = player.Find("SplashImage");
    return s && s->GetComponent<Image>()->sprite;
  }));
  shoot("splash.png");
  ASSERT_TRUE(StepRealtimeUntil(t, [&] {
    auto* c = Facepaint::LoadAssetBundle::Instance();
    return player.scenes().ActiveScene().buildIndex == Build::kFacepaintCamera && c && c->UICanvas.Get() &&
           c->UICanvas.Get()->ActiveSelf();
  }));
  auto* swapper = player.FindObjectOfType<Facepaint::ARFaceSwapper>();
  auto* faces = player.FindObjectOfType<FaceManager>();
  ASSERT_TRUE(swapper && faces);
  ASSERT_EQ(swapper->faceTexs.size(), 3u);
  ASSERT_TRUE(t.RunUntil([&] { return faces->FaceVisible(); }, 3));
  t.RunSeconds(0.5);
  ASSERT_TRUE(faces->FaceVisible());
  EXPECT_EQ(swapper->ARMat->MainTexture(), swapper->faceTexs[0]);
  shoot("face-design-1.png");
  tap("MaskButtonIcon3");
  t.RunSeconds(0.5);
  ASSERT_TRUE(faces->FaceVisible());
  EXPECT_EQ(swapper->ARMat->MainTexture(), swapper->faceTexs[2]);
  shoot("face-design-2.png");

  // A photo, shared with the team's hashtags.
  auto* share = player.FindObjectOfType<Facepaint::NativeShare>();
  ASSERT_TRUE(share);
  tap("RecorderButton");
  ASSERT_TRUE(t.RunUntil([&] { return share->texture != nullptr; }, 3));
  SaveFileStore* files = player.services().Find<SaveFileStore>();
  ASSERT_TRUE(t.StepUntil([&] { return files->Exists(share->screenShotPath); })) << "the photo's file";
  t.RunFrames(2);
  shoot("capture.png");
  // The preview's buttons sit on their own bar, which covers the capture button and the
  // crest, and apart from each other.
  {
    auto box = [&](const char* name) {
      GameObject* o = player.Find(name, IncludeInactive::Yes);
      EXPECT_TRUE(o) << name;
      Vector2 c[4];
      o->GetComponent<RectTransform>()->ScreenCorners(c);
      return Vector4{c[0].x, c[0].y, c[2].x, c[2].y};
    };
    auto inside = [](Vector4 inner, Vector4 outer) {
      return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.z <= outer.z + 0.5f && inner.w <= outer.w + 0.5f;
    };
    auto apart = [](Vector4 a, Vector4 b) { return a.z <= b.x || b.z <= a.x || a.w <= b.y || b.w <= a.y; };
    const Vector4 bar = box("PreviewBar");
    EXPECT_TRUE(inside(box("RecorderButton"), bar));
    EXPECT_TRUE(inside(box("TeamBottomImage"), bar));
    const char* buttons[] = {"ShareButton", "SaveButton", "DeleteButton"};
    for (const char* b : buttons) EXPECT_TRUE(inside(box(b), bar)) << b;
    EXPECT_TRUE(apart(box("ShareButton"), box("SaveButton")) && apart(box("SaveButton"), box("DeleteButton")));
    EXPECT_EQ(share->shareScreenOrClose.Get()->alpha, 1) << "the bar shows with the photo";
  }
  tap("ShareButton");
  // Encoded on a worker: the sheet has it a few frames later.
  ASSERT_TRUE(t.StepUntil([&] { return !sheet->Entries().empty(); }));
  ASSERT_EQ(sheet->Entries().size(), 1u);
  EXPECT_EQ(sheet->Entries()[0].text, "#marisma #FacePaint #CFM\n");
  // Closing the preview gives the camera screen back: the first design again, then "<".
  tap("CloseButton");
  t.RunFrames(2);
  tap("MaskButtonIcon1");
  EXPECT_EQ(swapper->ARMat->MainTexture(), swapper->faceTexs[0]);
  tap("BackButton");
  EXPECT_EQ(PrefKeys::facepaint_url.Read(*prefs), "") << "back leaves the feature";
}

}  // namespace
