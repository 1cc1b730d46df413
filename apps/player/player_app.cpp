/*
 * Runs one player session from options to exit code: Start builds the renderer, player and
 * services, Frame advances one step until something asks to stop, NextFrameDue paces the loop, and
 * Finish shuts down and saves. Frame, NextFrameDue and Finish need a Start that returned true, and
 * share its State. When no window can be used the session goes on headless, which is settled
 * before the clock, audio and render policy that depend on it.
 */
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

// The handler does nothing but store this flag. Frame looks at it between steps, so a signal ends
// the run at a frame boundary and Finish still runs.
std::atomic<bool> interrupted{false};
void OnSignal(int) { interrupted = true; }

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  // An empty file sets the fail bit on s, not on in, and still yields an empty string and true.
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
      // Input takes the window's handle here because the next line moves the window into the
      // renderer.
      input = std::make_unique<WindowInput>(window.Value()->Window());
      auto gl = GlRenderer::Create(std::move(window).Value());
      if (gl) return std::shared_ptr<Renderer>(std::move(gl).Value());
      Log::Error("cannot render in the window: " + gl.ErrorText());
    } else {
      Log::Error("cannot open a window: " + window.ErrorText());
    }
    // Frame pumps window input whenever it exists, so it must not outlast the failed window.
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

// Everything one run holds, in the order it must be made (and the reverse it must go).
struct PlayerSession::State {
  StdoutLogSink sink;
  // Declared after sink and before the player: members go in reverse order, so the player can
  // still log while it is destroyed, and the log lets go of sink before sink itself is gone.
  struct SinkReset {
    ~SinkReset() { Log::SetSink(nullptr); }
  } sinkReset;
  PlayerOptions options;
  std::unique_ptr<WindowInput> window;
  std::shared_ptr<Renderer> renderer;
  std::unique_ptr<Player> player;
  // Declared after player, so the hooks are dropped while the player they were added to still
  // exists.
  std::vector<Subscription> hooks;
  RenderService* rendering = nullptr;
  std::unique_ptr<InputScriptRunner> runner;
  std::chrono::steady_clock::time_point wallStart;
  long long frames = 0;
  bool finished = false;
};

PlayerSession::PlayerSession() = default;
PlayerSession::~PlayerSession() {
  if (state_ && state_->player && !state_->finished) Finish();
}

bool PlayerSession::Start(const PlayerOptions& options) {
  state_ = std::make_unique<State>();
  State& s = *state_;
  Log::SetSink(&s.sink);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  PlayerOptions& o = s.options;
  o = options;
  ParsedScript script;
  if (!o.scriptPath.empty()) {
    std::string text;
    if (!ReadFile(o.scriptPath, text)) {
      Log::Error("cannot read the script " + o.scriptPath);
      return false;
    }
    script = ParseInputScript(text);
    if (!script.errors.empty()) {
      for (auto& e : script.errors) Log::Error(o.scriptPath + ": " + e);
      return false;
    }
  }
  const bool wantsPixels = std::any_of(script.commands.begin(), script.commands.end(), [](const ScriptCommand& c) {
    return c.kind == ScriptCommand::Kind::Screenshot;
  });
  s.renderer = MakeRenderer(o, wantsPixels, s.window);
  // Null comes back only from the windowed branch. With headless set, the second call ends in a
  // NullRenderer at worst. The changed option also steers the clock, audio and platform services
  // below.
  if (!s.renderer) {
    Log::Warning("running headless instead");
    o.headless = true;
    s.renderer = MakeRenderer(o, wantsPixels, s.window);
  }

  std::unique_ptr<Clock> clock;
  if (o.headless) {
    clock = std::make_unique<FixedStepClock>(1.0 / o.fps);
  } else {
    clock = std::make_unique<SteadyClock>();
  }
  s.player = std::make_unique<Player>(std::move(clock));
  Player& player = *s.player;
  player.screen().width = o.width;
  player.screen().height = o.height;

  if (auto installed = InstallPlatformServices(player, o, CurrentEnvironment(), s.hooks); !installed) {
    Log::Error(installed.ErrorText());
    return false;
  }
  InstallTweens(player);
  InstallAudio(player, o.headless ? AudioOutput::Silent : AudioOutput::Speakers);
  RenderService& rendering =
      InstallRenderer(player, s.renderer, o.headless ? RenderPolicy::OnRequest : RenderPolicy::EveryFrame);
  s.rendering = &rendering;
  UiSystem::Of(player);

  if (!script.commands.empty()) {
    s.runner = std::make_unique<InputScriptRunner>(player, std::move(script.commands));
    s.runner->SetLocator([&player](std::string_view name) { return LocateUiObject(player, name); });
    s.runner->SetScreenshotTaker([&rendering](const std::string& path) { rendering.RequestScreenshot(path); });
    s.runner->SetDeviceMover([&player](const ScriptCommand& c) {
      if (auto* session = player.services().Find<ArSession>()) session->Move(c);
    });
  }

  // Every scene is drawn in the club's colours: its document is read before the first one.
  if (beforeFirstScene) beforeFirstScene(player);
  ReadClubDocument(player);
  RegisterBuildScenes(player);
  player.Boot(0);
  // Taken after boot so that load time doesn't count; otherwise the first frames would already be
  // overdue and run without a pause.
  s.wallStart = std::chrono::steady_clock::now();
  return true;
}

bool PlayerSession::Frame() {
  State& s = *state_;
  const PlayerOptions& o = s.options;
  Player& player = *s.player;
  if (player.QuitRequested() || interrupted) return false;
  // The counter holds finished steps: a limit of 3 passes at 0, 1 and 2 and stops at 3, and a
  // limit of 0 steps nothing.
  if (o.frames && s.frames >= *o.frames) return false;
  // The epsilon absorbs rounding: ten steps of 0.1 can add up to just under 1, which would let an
  // eleventh frame through.
  if (o.seconds && player.time().realtimeSinceStartup + kTimeEpsilon >= *o.seconds) return false;
  if (s.window) s.window->Pump(player);
  player.Step();
  ++s.frames;
  return true;
}

std::chrono::steady_clock::time_point PlayerSession::NextFrameDue() const {
  const State& s = *state_;
  const PlayerOptions& o = s.options;
  if (o.headless && o.fast) return std::chrono::steady_clock::time_point::min();
  // Headless, simulated time is paced to the wall clock, so network answers arrive as on
  // a device; a window runs at most --fps frames a second (vsync may hold it lower).
  const double seconds = o.headless ? s.player->time().realtimeSinceStartup : static_cast<double>(s.frames) / o.fps;
  // Due times count from wallStart, not from the previous frame, so a late frame doesn't push back
  // the ones after it. In a window at 60 fps, after 90 frames the next is due at 1.5 s.
  return s.wallStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
}

int PlayerSession::Finish() {
  State& s = *state_;
  s.finished = true;
  Player& player = *s.player;
  // Screenshots asked for in the last frame are still written.
  if (s.rendering->HasPendingRequests()) s.rendering->RenderNow();
  player.Shutdown();
  // Shutdown may still change preferences, and no further frame end will come to save them.
  if (auto* prefs = player.services().Find<PreferenceStore>()) {
    if (auto saved = prefs->SaveIfDirty(); !saved) Log::Error("cannot save the preferences: " + saved.ErrorText());
  }
  Log::Info("player stopped after " + std::to_string(s.frames) + " frames");
  return 0;
}

Player* PlayerSession::RunningPlayer() {
  // Null until Start has made the player, and again once Finish has begun.
  return state_ && state_->player && !state_->finished ? state_->player.get() : nullptr;
}

int RunPlayer(const PlayerOptions& options) {
  PlayerSession session;
  if (!session.Start(options)) return 1;
  while (session.Frame()) std::this_thread::sleep_until(session.NextFrameDue());
  return session.Finish();
}

}  // namespace Terrace
