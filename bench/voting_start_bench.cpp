// Match voting's start against the sample club on loopback: the document, the match list
// and every picture it names (headshots, logos), with the frame loop's wall time per frame
// while they arrive. Pictures are decoded on the workers, so no frame should stand out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/service/game_service.h"
#include "apps/service/voting_routes.h"
#include "common/documents/voting/voting_document.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/player_state.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"

using namespace Terrace;
using namespace MotmSubmodule;

namespace {

// Measures a cold voting start end to end. One in-process service is started for all iterations.
// Each iteration then gives VotingStart an empty data folder, where it builds a fresh player,
// loads a scene and steps it until the pictures stop arriving. The figures come back in a Run,
// which the benchmark turns into counters. The same secret goes to the service's config and the
// player's settings, so the two sides agree.
constexpr const char* kReadSecret = "BenchReadSecretBenchReadSecretBenchRead";

// The defaults describe a failed run, so an early return needs no extra marking.
struct Run {
  bool ok = false;
  double seconds = 0;
  // Longest single Step() in seconds, without the sleep between frames.
  double worstFrame = 0;
  size_t pictures = 0;
  int frames = 0;
};

Run VotingStart(const std::string& serviceUrl, const std::filesystem::path& data) {
  Run run;
  Player player;
  StateScope state(player.state());  // the picture tables read below are this player's
  auto prefs = std::make_shared<MemoryPreferenceStore>();
  prefs->SetString("email", "fan@club.test");
  prefs->SetString("username", "Fan");
  prefs->SetString("vask_id", "bench-fan");
  player.services().Provide<PreferenceStore>(prefs);
  player.services().Provide<SaveFileStore>(std::make_shared<FileSaveFileStore>(data.string()));
  auto settings = std::make_shared<Settings>();
  settings->contentHost = serviceUrl;
  settings->gameService = serviceUrl;
  settings->secretVotingRead = kReadSecret;
  player.services().Provide<Settings>(settings);
  auto http = CurlHttpClient::Create();
  if (!http) return run;
  InstallHttpClient(player, std::move(http).Value());
  // The id must match the one given to LoadScene below.
  player.scenes().Register(3, "VotingMatch", [](Player& p) {
    auto& root = p.CreateObject("Voting");
    root.AddComponent<Config>();
    root.AddComponent<DataFetcher>();
    root.AddComponent<DataDispatcher>().deviceUniqueIdentifier = "bench-device";
  });
  player.scenes().LoadScene(3);
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(20);
  // Latches: once a response has been seen, it stays true for the rest of the run.
  bool listIn = false;
  int quietFrames = 0;
  size_t seen = 0;
  while (std::chrono::steady_clock::now() < end) {
    const auto before = std::chrono::steady_clock::now();
    player.Step();
    const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    run.worstFrame = std::max(run.worstFrame, frame);
    ++run.frames;
    if (DataDispatcher* d = DataDispatcher::Instance(); d && d->response) listIn = true;
    const size_t now = DataDispatcher::UltimateHeadshotLookup().size();
    // Done once the match list is in, its pictures are and nothing has come for a while.
    quietFrames = (now != seen || !DataDispatcher::CurrentlyDownloading().empty()) ? 0 : quietFrames + 1;
    seen = now;
    // Needs 61 quiet frames in a row; a new picture or a pending download sets the count back to
    // 0. With no picture at all, the loop runs to the 20-second limit.
    if (listIn && seen > 0 && quietFrames > 60) break;
    // Outside the timed span, so it adds to seconds but not to worstFrame.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Includes the quiet frames at the end, not just the time to the last picture.
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.pictures = seen;
  run.ok = listIn && seen > 0;
  player.Shutdown();
  return run;
}

void BM_VotingStartPictures(benchmark::State& state) {
  Service::ServiceConfig config;
  config.contentRoot = TERRACE_BENCH_CONTENT_DIR;
  config.logRequests = false;
  config.secrets.votingRead = kReadSecret;
  Service::GameService service(config);
  Service::RegisterVotingRoutes(service);
  if (!service.Start().Ok()) {
    state.SkipWithError("the service did not start");
    return;
  }
  std::vector<double> worst;
  Run last;
  for (auto _ : state) {
    // The clock's tick count gives each iteration its own folder, so no stored pictures carry over
    // from the previous one.
    const auto data = std::filesystem::temp_directory_path() /
                      ("terrace-bench-voting-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(data);
    last = VotingStart(service.Url(), data);
    // With an error code, a failed cleanup is ignored instead of throwing.
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
    if (!last.ok) {
      state.SkipWithError("the match list or its pictures never came");
      break;
    }
    worst.push_back(last.worstFrame);
  }
  // Sorted to take the median: with five runs, index 2, then seconds times 1e3 for milliseconds.
  std::sort(worst.begin(), worst.end());
  state.counters["worst_frame_ms"] = worst.empty() ? 0 : worst[worst.size() / 2] * 1e3;
  // Pictures and frames come from the last iteration only.
  state.counters["pictures"] = static_cast<double>(last.pictures);
  state.counters["frames"] = last.frames;
}
BENCHMARK(BM_VotingStartPictures)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
