#include "apps/player/player_app.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "apps/player/build_scenes.h"
#include "engine/core/input_script.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "platform/data_folder.h"
#include "platform/device.h"
#include "platform/environment.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"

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

// The desktop forms of the platform services, shared through player.services().
Status InstallPlatformServices(Player& player, const PlayerOptions& o, std::vector<Subscription>& hooks) {
  const Environment environment = CurrentEnvironment();
  // --settings FILE, else $TERRACE_SETTINGS; environment variables win over the file.
  std::vector<std::string> settingsArgs;
  if (!o.settingsPath.empty()) settingsArgs = {"--settings", o.settingsPath};
  auto settings = LoadSettingsFromArguments(settingsArgs, environment);
  if (!settings) return Error{settings.ErrorText()};
  player.services().Provide<Settings>(std::make_shared<Settings>(std::move(settings).Value()));

  std::string data = o.dataDir;
  if (data.empty()) {
    auto folder = DefaultDataFolder(environment);
    if (!folder) return Error{folder.ErrorText()};
    data = folder.Value();
  }
  if (auto made = EnsureFolder(data); !made) return made;
  const std::string prefsPath = o.prefsPath.empty() ? data + "/prefs" : o.prefsPath;
  auto prefs = std::make_shared<FilePreferenceStore>(prefsPath);
  player.services().Provide<PreferenceStore>(prefs);
  // A value the host writes is seen within one frame; ours reach the file at frame end.
  hooks.push_back(player.AddHook(FramePhase::FrameStart, [prefs] { prefs->Poll(); }));
  hooks.push_back(player.AddHook(FramePhase::FrameEnd, [prefs] {
    if (auto saved = prefs->SaveIfDirty(); !saved) Log::Error("cannot save the preferences: " + saved.ErrorText());
  }));
  player.services().Provide<SaveFileStore>(std::make_shared<FileSaveFileStore>(data + "/files"));
  CurlHttpClientOptions http;
  http.extraCaFile = player.services().Get<Settings>().caFile;
  auto client = CurlHttpClient::Create(http);
  if (!client) return Error{"cannot set up HTTP: " + client.ErrorText()};
  InstallHttpClient(player, std::move(client).Value());

  auto device = std::make_shared<DesktopDevice>(environment);
  device->SetScreenSize(o.width, o.height);
  player.services().Provide<Device>(device);
  return {};
}

}  // namespace

int RunPlayer(const PlayerOptions& options) {
  StdoutLogSink sink;
  Log::SetSink(&sink);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  PlayerOptions o = options;
  if (!o.headless) {
    Log::Warning("this build has no window yet; running headless");
    o.headless = true;
  }
  Player player(std::make_unique<FixedStepClock>(1.0 / o.fps));
  player.screen().width = o.width;
  player.screen().height = o.height;

  std::vector<Subscription> hooks;
  if (auto installed = InstallPlatformServices(player, o, hooks); !installed) {
    Log::Error(installed.ErrorText());
    Log::SetSink(nullptr);
    return 1;
  }

  std::unique_ptr<InputScriptRunner> script;
  if (!o.scriptPath.empty()) {
    std::string text;
    if (!ReadFile(o.scriptPath, text)) {
      Log::Error("cannot read the script " + o.scriptPath);
      Log::SetSink(nullptr);
      return 1;
    }
    auto parsed = ParseInputScript(text);
    if (!parsed.errors.empty()) {
      for (auto& e : parsed.errors) Log::Error(o.scriptPath + ": " + e);
      Log::SetSink(nullptr);
      return 1;
    }
    script = std::make_unique<InputScriptRunner>(player, std::move(parsed.commands));
  }

  RegisterBuildScenes(player);
  player.Boot(0);

  const auto wallStart = std::chrono::steady_clock::now();
  long long frames = 0;
  while (!player.QuitRequested() && !interrupted) {
    if (o.frames && frames >= *o.frames) break;
    if (o.seconds && player.time().realtimeSinceStartup + kTimeEpsilon >= *o.seconds) break;
    player.Step();
    ++frames;
    if (o.headless && !o.fast) {
      // Pace simulated time to the wall clock, so network answers arrive as on a device.
      const auto due = wallStart + std::chrono::duration<double>(player.time().realtimeSinceStartup);
      std::this_thread::sleep_until(due);
    }
  }
  player.Shutdown();
  if (auto* prefs = player.services().Find<PreferenceStore>()) {
    if (auto saved = prefs->SaveIfDirty(); !saved) Log::Error("cannot save the preferences: " + saved.ErrorText());
  }
  Log::Info("player stopped after " + std::to_string(frames) + " frames");
  Log::SetSink(nullptr);
  return 0;
}

}  // namespace Terrace
