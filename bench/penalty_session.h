// The penalty scene as the benchmarks drive it: the sample club's content served by an
// in-process terrace-service on loopback, one player with the real HTTP client, a null
// renderer (drawing only when asked, as the headless player does, or every frame) and a save-file store in a folder the caller keeps (empty
// for a cold start, filled by an earlier session for a warm one). Bench only; frames run
// back to back on the real clock.
#pragma once


#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "apps/service/game_service.h"
#include "apps/service/penalty_routes.h"
#include "engine/anim/tweens.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_service.h"
#include "host/build_order.h"
#include "penalty/scene/penalty_scene.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "host/preference_keys.h"

namespace Terrace::Bench {

// A value of the right shape for the service's signing check, not a real secret.
inline constexpr const char* kBenchPenaltySecret = "BenchPenaltySecret000000000000000000000A";

// The sample club's content served on a free loopback port.
class SampleService {
 public:
  SampleService() {
    Service::ServiceConfig config;
    config.contentRoot = TERRACE_BENCH_CONTENT_DIR;
    config.logRequests = false;
    config.secrets.penalty = kBenchPenaltySecret;
    service_ = std::make_unique<Service::GameService>(config);
    Service::RegisterPenaltyRoutes(*service_);
    service_->Server().SetObserver([this](const Service::HttpRequest& request) {
      if (request.path.ends_with(".png") || request.path.ends_with(".jpg")) ++pictureRequests_;
    });
    started_ = service_->Start().Ok();
  }
  bool Started() const { return started_; }
  std::string Url() const { return service_->Url(); }
  // Picture requests answered so far.
  int PictureRequests() const { return pictureRequests_; }

 private:
  std::unique_ptr<Service::GameService> service_;
  std::atomic<int> pictureRequests_ = 0;
  bool started_ = false;
};

// A fresh temporary folder, removed with the object.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    path_ = std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Keeps the log quiet while it lives and notes the lines a session waits for.
class QuietLog final : public LogSink {
 public:
  QuietLog() : previous_(Log::SetSink(this)) {}
  ~QuietLog() override { Log::SetSink(previous_); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;
  void Write(LogLevel, std::string_view line) override {
    if (line == "Downloaded All Images") allImages = true;
    if (line.starts_with("Image loaded from device store")) ++fromStore;
  }
  bool allImages = false;
  int fromStore = 0;

 private:
  LogSink* previous_;
};

class PenaltySession {
 public:
  // frameSeconds 0: the real clock; else each frame is that long (frame benchmarks).
  PenaltySession(const SampleService& service, const std::filesystem::path& saveFolder, double frameSeconds = 0,
                 RenderPolicy drawing = RenderPolicy::OnRequest) {
    player_ = frameSeconds > 0 ? std::make_unique<Player>(std::make_unique<FixedStepClock>(frameSeconds))
                               : std::make_unique<Player>();
    Player& p = *player_;
    p.screen() = {1080, 1920, 420};
    auto prefs = std::make_shared<MemoryPreferenceStore>();
    PrefKeys::user_firstname.Write(*prefs, "Ana");
    PrefKeys::user_lastname.Write(*prefs, "Garcia");
    PrefKeys::user_email.Write(*prefs, "ana@example.com");
    PrefKeys::sso_ticket.Write(*prefs, "ticket-ana");
    p.services().Provide<PreferenceStore>(prefs);
    p.services().Provide<SaveFileStore>(std::make_shared<FileSaveFileStore>(saveFolder.string()));
    auto settings = std::make_shared<Settings>();
    settings->contentHost = service.Url();
    settings->secretPenalty = kBenchPenaltySecret;
    p.services().Provide<Settings>(settings);
    if (auto http = CurlHttpClient::Create()) InstallHttpClient(p, std::move(http).Value());
    InstallTweens(p);
    InstallRenderer(p, std::make_shared<NullRenderer>(), drawing);
    p.scenes().Register(Build::kPenaltyGame, "PenaltyGame", Penalty::BuildPenaltyScene);
    inside_ = std::make_unique<StateScope>(p.state());  // the benchmark reads the game's state between frames
  }
  ~PenaltySession() { player_->Shutdown(); }

  Player& player() { return *player_; }
  void Boot() { player_->Boot(Build::kPenaltyGame); }

  // Frames back to back until the condition holds or `seconds` of wall time pass; calls
  // `frame` with each frame's CPU time (this thread's, seconds).
  bool StepUntil(const std::function<bool()>& condition, double seconds,
                 const std::function<void(double)>& frame = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      const double before = ThreadCpuSeconds();
      player_->Step();
      if (frame) frame(ThreadCpuSeconds() - before);
    }
    return true;
  }

  bool Active(std::string_view name) const {
    GameObject* o = player_->Find(name, IncludeInactive::Yes);
    return o && o->ActiveInHierarchy();
  }
  bool MenuShown() const { return Active("mainMenu") && !Active("loadingPanel"); }

  static double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }

 private:
  std::unique_ptr<Player> player_;
  std::unique_ptr<StateScope> inside_;  // ends before the player
};

}  // namespace Terrace::Bench
