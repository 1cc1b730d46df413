// The AR portal on the sample club over loopback, as a fan meets it: the tour loaded, the
// onboarding done, a floor found and the portal generated, the fan looking into it through
// the doorway from outside, then inside the skydome turning slowly round (the view inside),
// and the same with a hotspot's panel open. Prints the CPU and the heap allocations a frame on the frame loop, frames back to
// back with nothing drawn (the frame's logic; drawing is the renderer's) and with every
// frame drawn by the null renderer. Figures only, never a failure.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "apps/service/game_service.h"
#include "bench/frame_figures.h"
#include "engine/audio/audio.h"
#include "engine/audio/null_audio_device.h"
#include "engine/core/game_object.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_service.h"
#include "engine/video/ffmpeg_video.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "platform/ar_session.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "portal/hotspots.h"
#include "portal/portal_config.h"
#include "portal/portal_controller.h"
#include "portal/portal_mediator.h"
#include "portal/portal_screens.h"
#include "portal/scene/portal_scene.h"

using namespace Terrace;
using namespace Terrace::Bench;
using namespace ARPortalSubmodule;

int main() {
  // TERRACE_BENCH_LOG=1 keeps the player's log lines (to see why a run did not get far).
  std::unique_ptr<SilentLog> silent;
  if (!std::getenv("TERRACE_BENCH_LOG")) silent = std::make_unique<SilentLog>();
  Service::ServiceConfig config;
  config.contentRoot = TERRACE_BENCH_CONTENT_DIR;
  config.logRequests = false;
  const auto folder = std::filesystem::temp_directory_path() /
                      ("terrace-portal-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder / "data");
  config.databasePath = (folder / "service.db").string();
  Service::GameService service(config);
  if (!service.Start().Ok()) {
    std::printf("portal bench: the service did not start\n");
    return 0;
  }
  {
    Player player(std::make_unique<FixedStepClock>(1.0 / 60));
    player.screen() = {1080, 1920, 420};
    auto prefs = std::make_shared<MemoryPreferenceStore>();
    player.services().Provide<PreferenceStore>(prefs);
    player.services().Provide<SaveFileStore>(std::make_shared<FileSaveFileStore>((folder / "data").string()));
    auto settings = std::make_shared<Settings>();
    settings->contentHost = service.Url();
    player.services().Provide<Settings>(settings);
    player.services().Provide<VideoSourceFactory>(std::make_shared<FfmpegVideoSourceFactory>());
    InstallAudio(player, std::make_unique<NullAudioDevice>());
    if (auto http = CurlHttpClient::Create()) InstallHttpClient(player, std::move(http).Value());
    auto ar = std::make_shared<TestArSession>();
    InstallArSession(player, ar);
    RenderService& rendering = InstallRenderer(player, std::make_shared<NullRenderer>(), RenderPolicy::OnRequest);
    player.scenes().Register(Build::kPortal, "Portal", BuildPortalScene);
    player.Boot(Build::kPortal);

    auto pacedStep = [&] {
      player.Step();
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    };
    auto loaded = [&] {
      GameObject* o = player.Find("loadingScreen", IncludeInactive::Yes);
      return o && !o->GetComponent<GameScreen>()->Shown();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!loaded() && std::chrono::steady_clock::now() < deadline) pacedStep();
    if (!loaded()) {
      std::printf("portal bench: the tour never loaded\n");
      player.Shutdown();
      return 0;
    }
    for (int i = 0; i < 240; ++i) pacedStep();  // the splash fades
    auto* mediator = player.FindObjectOfType<PortalMediator>();
    if (OnboardingScreen* onboarding = mediator->onboardingScreen.Get()) onboarding->OnClickNext();
    ArPlane floor;
    floor.trackableId = 1;
    floor.boundary = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
    ar->PutPlane(floor);
    // The fan stands 1.5 m up at the session's origin, looking ahead, where the doorway goes.
    auto standOutside = [&](float yawDegrees) {
      ArPose pose;
      pose.position = {0, 1.5f, 0};
      pose.rotation = Math::Euler(0, yawDegrees, 0);
      ar->SetDevicePose(pose);
    };
    standOutside(0);
    for (int i = 0; i < 10; ++i) pacedStep();
    mediator->OnClickGeneratePortal();
    for (int i = 0; i < 120; ++i) pacedStep();  // the rim and the skydome fade in
    // Outside, looking into the skydome through the doorway, swaying a little.
    auto swayingOutside = [&](int i) { standOutside(6.0f * std::sin(static_cast<float>(i) * 0.02f)); };
    const FrameFigures outside = MeasureFrames(player, 1200, swayingOutside);

    // Inside: at the skydome's centre, looking round at the height of the hotspots.
    GameObject& sky = *player.FindWithTag("skydome");
    auto look = [&](float u, float v) {
      ArPose pose;
      pose.position = sky.transform().Position();
      pose.rotation = sky.transform().Rotation() * Math::Euler(-(v - 0.5f) * 180.0f, (u - 0.5f) * 360.0f, 0);
      ar->SetDevicePose(pose);
    };
    look(0.25f, 0.44f);
    for (int i = 0; i < 120; ++i) pacedStep();
    // A slow turn: a quarter of the way round in ten seconds, and back.
    auto turning = [&](int i) {
      const float phase = static_cast<float>(i % 1200) / 1200.0f;
      look(0.15f + 0.25f * (phase < 0.5f ? 2 * phase : 2 - 2 * phase), 0.45f);
    };
    for (int i = 0; i < 600; ++i) {
      turning(i);
      player.Step();
    }
    const FrameFigures inside = MeasureFrames(player, 1200, turning);
    bool wasInside = false;
    {
      StateScope scope(player.state());
      wasInside = PortalCameraController::isInside();
    }
    if (std::getenv("TERRACE_BENCH_TRACE")) TracedStep(player);

    // A hotspot's panel open (the first, a picture), the fan still turning a little.
    look(0.25f, 0.44f);
    player.Step();
    const Vector2 centre{540, 960};
    player.input().Queue({InputEvent::Kind::PointerDown, centre});
    player.Step();
    player.Step();
    player.input().Queue({InputEvent::Kind::PointerUp, centre});
    for (int i = 0; i < 120; ++i) player.Step();
    auto* hotspots = player.FindObjectOfType<HotspotController>();
    const bool open = hotspots && hotspots->isHotspotActive;
    auto swaying = [&](int i) {
      look(0.25f + 0.01f * std::sin(static_cast<float>(i) * 0.02f), 0.44f);
    };
    const FrameFigures panel = MeasureFrames(player, 1200, swaying);
    if (std::getenv("TERRACE_BENCH_TRACE")) TracedStep(player);

    // The view inside drawn every frame by the null renderer.
    rendering.policy = RenderPolicy::EveryFrame;
    for (int i = 0; i < 120; ++i) player.Step();
    const FrameFigures drawn = MeasureFrames(player, 1200, swaying);
    if (std::getenv("TERRACE_BENCH_TRACE")) TracedStep(player);

    std::printf("AR portal, the sample club's tour, frames back to back (the camera %s the doorway's inside side)\n",
                wasInside ? "on" : "NOT on");
    ReportFrames("portal_inside", "outside, through the doorway", outside);
    ReportFrames("portal_inside", "inside, turning", inside);
    ReportFrames("portal_inside", open ? "inside, a hotspot panel open" : "inside (the panel did not open)", panel);
    ReportFrames("portal_inside", "inside, panel open, drawn (null renderer)", drawn);
    player.Shutdown();
  }
  std::error_code ignored;
  if (!std::getenv("TERRACE_BENCH_LOG")) std::filesystem::remove_all(folder, ignored);
  WriteSummary();
  return 0;
}
