// Face paint on the sample club over loopback, as a fan meets it: the team's bundle
// downloaded, its splash, then the camera screen with the sample face video as the camera
// and the face tracked on the camera's worker, each frame waiting for its camera frame so
// that every frame carries a new tracked face; then the same with the fan's second design
// chosen. Prints the CPU and the heap allocations a frame on the frame loop (nothing
// drawn, and every frame drawn by the null renderer). Figures only, never a failure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "apps/service/game_service.h"
#include "bench/frame_figures.h"
#include "engine/core/game_object.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_service.h"
#include "facepaint/ar_face_swapper.h"
#include "facepaint/facepaint_scenes.h"
#include "facepaint/load_asset_bundle.h"
#include "facepaint/mask_icon_button.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/face/face_manager.h"
#include "platform/http/curl_http_client.h"
#include "platform/permissions.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"

using namespace Terrace;
using namespace Terrace::Bench;

int main() {
  // TERRACE_BENCH_LOG=1 keeps the player's log lines (to see why a run did not get far).
  std::unique_ptr<SilentLog> silent;
  if (!std::getenv("TERRACE_BENCH_LOG")) silent = std::make_unique<SilentLog>();
  Service::ServiceConfig config;
  config.contentRoot = TERRACE_BENCH_CONTENT_DIR;
  config.logRequests = false;
  const auto folder = std::filesystem::temp_directory_path() /
                      ("terrace-facepaint-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder / "data");
  config.databasePath = (folder / "service.db").string();
  Service::GameService service(config);
  if (!service.Start().Ok()) {
    std::printf("face paint bench: the service did not start\n");
    return 0;
  }
  {
    Player player(std::make_unique<FixedStepClock>(1.0 / 30));
    player.screen() = {1080, 1920, 420};
    auto prefs = std::make_shared<MemoryPreferenceStore>();
    PrefKeys::facepaint_url.Write(*prefs, service.Url() + "/wvo/Unity/Marvela/UnityAssetBundles/marisma/");
    player.services().Provide<PreferenceStore>(prefs);
    player.services().Provide<SaveFileStore>(std::make_shared<FileSaveFileStore>((folder / "data").string()));
    auto settings = std::make_shared<Settings>();
    settings->contentHost = service.Url();
    settings->values["TERRACE_CAMERA_WAIT"] = "1";  // the sample face video, a new frame every frame
    player.services().Provide<Settings>(settings);
    auto permissions = std::make_shared<TestPermissions>();
    permissions->Set(kCameraPermission, PermissionState::Granted);
    permissions->Set(kStoragePermission, PermissionState::Granted);
    player.services().Provide<PermissionService>(permissions);
    player.services().Provide<BundleCache>(std::make_shared<BundleCache>((folder / "bundles").string()));
    if (auto http = CurlHttpClient::Create()) InstallHttpClient(player, std::move(http).Value());
    RenderService& rendering = InstallRenderer(player, std::make_shared<NullRenderer>(), RenderPolicy::OnRequest);
    player.scenes().Register(0, "Start", [](Player&) {});
    player.scenes().Register(Build::kFacepaintTeams, "FacepaintTeams", Facepaint::BuildFacepaintTeamsScene);
    player.scenes().Register(Build::kFacepaintStart, "FacepaintStart", Facepaint::BuildFacepaintStartScene);
    player.scenes().Register(Build::kFacepaintCamera, "FacepaintCamera", Facepaint::BuildFacepaintCameraScene);
    player.Boot(Build::kFacepaintStart);

    auto ready = [&] {
      auto* catalogue = player.FindObjectOfType<Facepaint::LoadAssetBundle>();
      auto* faces = player.FindObjectOfType<FaceManager>();
      return player.scenes().ActiveScene().buildIndex == Build::kFacepaintCamera && catalogue &&
             catalogue->UICanvas.Get() && catalogue->UICanvas.Get()->ActiveSelf() && faces && faces->FaceVisible();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!ready() && std::chrono::steady_clock::now() < deadline) {
      player.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!ready()) {
      std::printf("face paint bench: the camera screen never showed a tracked face (scene %d)\n",
                  player.scenes().ActiveScene().buildIndex);
      player.Shutdown();
      return 0;
    }
    for (int i = 0; i < 150; ++i) player.Step();
    auto* faces = player.FindObjectOfType<FaceManager>();
    int tracked = 0;
    const FrameFigures first = MeasureFrames(player, 600, [&](int) { tracked += faces->FaceVisible(); });
    if (std::getenv("TERRACE_BENCH_TRACE")) TracedStep(player);

    // The second design, chosen by its button.
    auto* swapper = player.FindObjectOfType<Facepaint::ARFaceSwapper>();
    if (swapper && swapper->faceButtons.size() > 1)
      if (auto* button = swapper->faceButtons[1].Get()) button->Button_Click();
    for (int i = 0; i < 30; ++i) player.Step();
    const FrameFigures second = MeasureFrames(player, 600, nullptr);
    if (std::getenv("TERRACE_BENCH_TRACE")) TracedStep(player);

    rendering.policy = RenderPolicy::EveryFrame;
    for (int i = 0; i < 30; ++i) player.Step();
    const FrameFigures drawn = MeasureFrames(player, 600, nullptr);
    if (std::getenv("TERRACE_BENCH_TRACE")) TracedStep(player);

    std::printf("Face paint, the sample club's team, the sample face video as the camera (face in %d of 600 frames)\n",
                tracked);
    ReportFrames("facepaint_face", "tracked face, first design", first);
    ReportFrames("facepaint_face", "tracked face, second design", second);
    ReportFrames("facepaint_face", "tracked face, drawn (null renderer)", drawn);
    player.Shutdown();
  }
  std::error_code ignored;
  if (!std::getenv("TERRACE_BENCH_LOG")) std::filesystem::remove_all(folder, ignored);
  WriteSummary();
  return 0;
}
