// The match voting wheel on the sample club over loopback, as a fan in live mode meets
// it: the scene opened on the open match, the wheel laid out, then frames with the wheel
// at rest (the screen refills every frame) and frames with a finger turning it. Prints the
// CPU per frame (median, p99) and the heap allocations per frame of each, next to the
// budgets the voting wheel is held to. Figures only, never a failure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/service/game_service.h"
#include "apps/service/voting_routes.h"
#include "bench/alloc_counter.h"
#include "bench/bench_summary.h"
#include "bench/frame_figures.h"
#include "engine/anim/tweens.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_service.h"
#include "engine/ui/canvas_group.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "voting/scene/voting_scene.h"
#include "voting/screens/canvas_controller.h"
#include "voting/screens/voting_screen.h"

using namespace Terrace;
using namespace Terrace::Bench;

namespace {

// Values of the right shape for the service's signing checks, not real secrets.
constexpr const char* kReadSecret = "BenchVotingReadSecret0000000000000000000";
constexpr const char* kVoteSecret = "BenchVoteSecret0000000000000000000000000";

void Report(const char* name, const char* key, const FrameFigures& f, double budgetMicros) {
  const double median = Percentile(f.cpu, 0.5) * 1e6, p99 = Percentile(f.cpu, 0.99) * 1e6;
  const double allocMedian = Percentile(f.allocations, 0.5), allocMax = Percentile(f.allocations, 1.0);
  std::printf("%-28s cpu median %8.1f us  p99 %8.1f us  (budget %5.0f us, ratio %.2f)  allocations median %.0f  max %.0f  (budget 0)\n",
              name, median, p99, budgetMicros, median / budgetMicros, allocMedian, allocMax);
  Summarize("voting_wheel", std::string(name) + " cpu median us", Fixed(median, 1));
  Summarize("voting_wheel", std::string(name) + " cpu p99 us", Fixed(p99, 1));
  Summarize("voting_wheel", std::string(name) + " budget us", Fixed(budgetMicros, 0));
  Summarize("voting_wheel", std::string(name) + " allocations median", Fixed(allocMedian, 0));
  double allocTotal = 0;
  for (double a : f.allocations) allocTotal += a;
  const std::string line = std::string("voting.wheel.") + key;
  Budget(line + ".cpu_median_us", median, budgetMicros);
  Budget(line + ".cpu_p99_us", p99, kNoBudget);
  Budget(line + ".allocations_per_frame", f.allocations.empty() ? 0 : allocTotal / static_cast<double>(f.allocations.size()), 0);
}

}  // namespace

int main() {
  // TERRACE_BENCH_LOG=1 keeps the player's log lines (to see why a run did not get far).
  std::unique_ptr<SilentLog> silent;
  if (!std::getenv("TERRACE_BENCH_LOG")) silent = std::make_unique<SilentLog>();
  Service::ServiceConfig config;
  config.contentRoot = TERRACE_BENCH_CONTENT_DIR;
  config.logRequests = false;
  config.secrets.votingRead = kReadSecret;
  config.secrets.vote = kVoteSecret;
  const auto dbFolder = std::filesystem::temp_directory_path() /
                        ("terrace-voting-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dbFolder / "data");
  config.databasePath = (dbFolder / "service.db").string();
  Service::GameService service(config);
  Service::RegisterVotingRoutes(service);
  if (!service.Start().Ok()) {
    std::printf("voting bench: the service did not start\n");
    return 0;
  }

  {
    Player player(std::make_unique<FixedStepClock>(1.0 / 60));
    player.screen() = {1080, 1920, 420};
    auto prefs = std::make_shared<MemoryPreferenceStore>();
    PrefKeys::game_mode.Write(*prefs, 0);  // live: straight to the open match
    PrefKeys::current_game.Write(*prefs, "J09");
    PrefKeys::tutorial_complete.Write(*prefs, 0);  // the instructions were seen on an earlier visit
    player.services().Provide<PreferenceStore>(prefs);
    player.services().Provide<SaveFileStore>(std::make_shared<FileSaveFileStore>((dbFolder / "data").string()));
    auto settings = std::make_shared<Settings>();
    settings->contentHost = service.Url();
    settings->gameService = service.Url();
    settings->secretVotingRead = kReadSecret;
    settings->secretVote = kVoteSecret;
    player.services().Provide<Settings>(settings);
    if (auto http = CurlHttpClient::Create()) InstallHttpClient(player, std::move(http).Value());
    InstallTweens(player);
    InstallRenderer(player, std::make_shared<NullRenderer>(), RenderPolicy::OnRequest);
    player.scenes().Register(Build::kVotingMatch, "VotingMatch", MotmSubmodule::BuildVotingMatchScene);
    player.Boot(Build::kVotingMatch);

    // Until the wheel holds the match's players and the voting screen is fully shown, then
    // ten more simulated seconds for the pictures, the onboarding and the fades to settle.
    auto votingScreen = [&]() -> MotmSubmodule::VotingScreen* {
      GameObject* o = player.Find("votingScreen", IncludeInactive::Yes);
      return o ? o->GetComponent<MotmSubmodule::VotingScreen>() : nullptr;
    };
    auto shown = [&] {
      auto* screen = votingScreen();
      if (!screen || screen->PlayerCardData.empty()) return false;
      const CanvasGroup* group = screen->gameObject().GetComponent<CanvasGroup>();
      return !group || group->alpha >= 1.0f;
    };
    // Paced as on a device, so that the network answers arrive at the simulated times they
    // would on a phone.
    auto pacedStep = [&] {
      player.Step();
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    };
    // The controller, read between frames in the player's own registry.
    auto controller = [&]() -> MotmSubmodule::CanvasController* {
      StateScope scope(player.state());
      return MotmSubmodule::CanvasController::Instance();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!shown() && std::chrono::steady_clock::now() < deadline) {
      pacedStep();
      // A match list that comes after the cover has lifted takes a live match's voter to the
      // results; the fan opens the match from there, as from its card.
      MotmSubmodule::CanvasController* c = controller();
      if (c && c->currentTargetsDataModel && c->currentScreen() == MotmSubmodule::MotmScreen::AllResult) {
        StateScope scope(player.state());
        c->OnShowVotingScreen("J09");
      }
    }
    if (!shown()) {
      auto* screen = votingScreen();
      auto* c = controller();
      std::printf("voting bench: the voting wheel never showed (screen %s, %zu cards, target '%s', screen %d)\n",
                  screen ? "found" : "missing", screen ? screen->PlayerCardData.size() : size_t{0},
                  screen ? screen->targetName.c_str() : "", c ? static_cast<int>(c->currentScreen()) : -1);
      player.Shutdown();
      return 0;
    }
    for (int i = 0; i < 600; ++i) pacedStep();

    const FrameFigures still = MeasureFrames(player, 1200, nullptr);
    // A finger on the wheel sweeping up and down 600 px every second, as a fan browsing
    // the squad does; the wheel turns and recycles its cards all the time.
    const Vector2 centre{300, 1100};
    player.input().Queue({InputEvent::Kind::PointerDown, centre});
    player.Step();
    const FrameFigures spinning = MeasureFrames(player, 1200, [&](int i) {
      const float phase = static_cast<float>(i % 60) / 60.0f;
      const float y = centre.y + 300.0f * (phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase);
      player.input().Queue({InputEvent::Kind::PointerMove, Vector2{centre.x, y}});
    });
    player.input().Queue({InputEvent::Kind::PointerUp, centre});
    player.Step();

    std::printf("Voting wheel, match J09 of the sample club, %zu cards in the document, frames back to back\n",
                votingScreen()->PlayerCardData.size());
    Report("wheel at rest", "at_rest", still, 40);
    Report("wheel turning under a finger", "spinning", spinning, 40);
    player.Shutdown();
  }
  std::error_code ignored;
  if (!std::getenv("TERRACE_BENCH_LOG")) std::filesystem::remove_all(dbFolder, ignored);
  WriteSummary();
  return 0;
}
