#include "apps/player/player_app.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "apps/player/build_scenes.h"
#include "apps/player/platform_services.h"
#include "apps/player/window_input.h"
#include "common/ui_kit/club_look.h"
#include "engine/anim/tweens.h"
#include "engine/audio/audio.h"
#include "engine/core/input_script.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_service.h"
#include "engine/render/window/window.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "platform/ar_session.h"
#include "platform/environment.h"
#include "platform/preference_store.h"

namespace Terrace {

namespace {

std::atomic<bool> interrupted{false};
void OnSignal(int) { interrupted = true; }

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Headless: draw only frames a screenshot waits for, off-screen (or not at all without
// a script that asks for one). In a window: every frame.
std::shared_ptr<Renderer> MakeRenderer(const PlayerOptions& o, bool wantsPixels, std::unique_ptr<WindowInput>& input) {
  if (!o.headless) {
    auto window = CreatePlayerWindow(o.width, o.height, "Terrace", o.windowAt);
    if (window) {
      input = std::make_unique<WindowInput>(window.Value()->Window());
      auto gl = GlRenderer::Create(std::move(window).Value());
      if (gl) return std::shared_ptr<Renderer>(std::move(gl).Value());
      Log::Error("cannot render in the window: " + gl.ErrorText());
    } else {
      Log::Error("cannot open a window: " + window.ErrorText());
    }
    input.reset();
    return nullptr;
  }
  if (wantsPixels) {
    auto gl = GlRenderer::CreateOffscreen();
    if (gl) return std::shared_ptr<Renderer>(std::move(gl).Value());
    Log::Error("cannot render off-screen, screenshots are skipped: " + gl.ErrorText());
  }
  return std::make_shared<NullRenderer>();
}

}  // namespace

int RunPlayer(const PlayerOptions& options) {
  StdoutLogSink sink;
  Log::SetSink(&sink);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  struct SinkReset {
    ~SinkReset() { Log::SetSink(nullptr); }
  } sinkReset;

  PlayerOptions o = options;
  ParsedScript script;
  if (!o.scriptPath.empty()) {
    std::string text;
    if (!ReadFile(o.scriptPath, text)) {
      Log::Error("cannot read the script " + o.scriptPath);
      return 1;
    }
    script = ParseInputScript(text);
    if (!script.errors.empty()) {
      for (auto& e : script.errors) Log::Error(o.scriptPath + ": " + e);
      return 1;
    }
  }
  const bool wantsPixels = std::any_of(script.commands.begin(), script.commands.end(), [](const ScriptCommand& c) {
    return c.kind == ScriptCommand::Kind::Screenshot;
  });
  std::unique_ptr<WindowInput> window;
  std::shared_ptr<Renderer> renderer = MakeRenderer(o, wantsPixels, window);
  if (!renderer) {
    Log::Warning("running headless instead");
    o.headless = true;
    renderer = MakeRenderer(o, wantsPixels, window);
  }

  std::unique_ptr<Clock> clock;
  if (o.headless) {
    clock = std::make_unique<FixedStepClock>(1.0 / o.fps);
  } else {
    clock = std::make_unique<SteadyClock>();
  }
  Player player(std::move(clock));
  player.screen().width = o.width;
  player.screen().height = o.height;

  std::vector<Subscription> hooks;
  if (auto installed = InstallPlatformServices(player, o, CurrentEnvironment(), hooks); !installed) {
    Log::Error(installed.ErrorText());
    return 1;
  }
  InstallTweens(player);
  InstallAudio(player, o.headless ? AudioOutput::Silent : AudioOutput::Speakers);
  RenderService& rendering =
      InstallRenderer(player, renderer, o.headless ? RenderPolicy::OnRequest : RenderPolicy::EveryFrame);
  UiSystem::Of(player);

  std::unique_ptr<InputScriptRunner> runner;
  if (!script.commands.empty()) {
    runner = std::make_unique<InputScriptRunner>(player, std::move(script.commands));
    runner->SetLocator([&player](std::string_view name) { return LocateUiObject(player, name); });
    runner->SetScreenshotTaker([&rendering](const std::string& path) { rendering.RequestScreenshot(path); });
    runner->SetDeviceMover([&player](const ScriptCommand& c) {
      if (auto* session = player.services().Find<ArSession>()) session->Move(c);
    });
  }

  // Every scene is drawn in the club's colours: its document is read before the first one.
  ReadClubDocument(player);
  RegisterBuildScenes(player);
  player.Boot(0);

  const auto wallStart = std::chrono::steady_clock::now();
  long long frames = 0;
  while (!player.QuitRequested() && !interrupted) {
    if (o.frames && frames >= *o.frames) break;
    if (o.seconds && player.time().realtimeSinceStartup + kTimeEpsilon >= *o.seconds) break;
    if (window) window->Pump(player);
    player.Step();
    ++frames;
    if (o.headless && !o.fast) {
      // Pace simulated time to the wall clock, so network answers arrive as on a device.
      const auto due = wallStart + std::chrono::duration<double>(player.time().realtimeSinceStartup);
      std::this_thread::sleep_until(due);
    } else if (!o.headless) {
      // A window runs at most --fps frames a second (vsync may hold it lower).
      const auto due = wallStart + std::chrono::duration<double>(static_cast<double>(frames) / o.fps);
      std::this_thread::sleep_until(due);
    }
  }
  // Screenshots asked for in the last frame are still written.
  if (rendering.HasPendingRequests()) rendering.RenderNow();
  player.Shutdown();
  if (auto* prefs = player.services().Find<PreferenceStore>()) {
    if (auto saved = prefs->SaveIfDirty(); !saved) Log::Error("cannot save the preferences: " + saved.ErrorText());
  }
  Log::Info("player stopped after " + std::to_string(frames) + " frames");
  return 0;
}

}  // namespace Terrace
