// Bundles and manifests at hostile sizes: a 160,000-line manifest (refused at its line
// bound) and one at the bound, a bundle of 40,000 entries opened and one of its assets
// loaded, and the longest frame of a player whose bundle manager reads a 160,000-line
// manifest from a loopback server (the parse runs on a worker).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "bench/bench_summary.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/clock.h"
#include "engine/core/player.h"
#include "platform/bundles/asset_bundle_manager.h"
#include "platform/http/curl_http_client.h"
#include "platform/http/http_client.h"

using namespace Terrace;

namespace {

// Gives each line a bundle name of its own ("bundle0", "bundle1") and the same hash, which is
// computed once.
std::string ManifestText(size_t lines) {
  const std::string hash = Hash128::Of("bundle").ToString();
  std::string text;
  // An estimate that spares regrowth while the text is built; longer lines would still fit.
  text.reserve(lines * 48);
  for (size_t i = 0; i < lines; ++i) text += "bundle" + std::to_string(i) + " " + hash + "\n";
  return text;
}

// Entry 7 is "assets/t/7.txt" with the text "#7". BM_BundleLoadAsset40k builds the same names, so
// the two must change together.
std::string ManyEntryBundle(size_t entries) {
  BundleWriter w("many");
  for (size_t i = 0; i < entries; ++i) (void)w.Add("assets/t/" + std::to_string(i) + ".txt", AssetKind::Text, "#" + std::to_string(i));
  return w.Finish().Value();
}

// The text is made before the loop, so only the parse is timed; the label tells how the last parse
// ended.
void BM_ManifestParse(benchmark::State& state) {
  const std::string text = ManifestText(static_cast<size_t>(state.range(0)));
  bool ok = false;
  for (auto _ : state) {
    auto parsed = AssetBundleManifest::Parse(text);
    ok = parsed.Ok();
    benchmark::DoNotOptimize(parsed);
  }
  state.SetLabel(ok ? "parsed" : "refused");
}
// One run exactly at the line bound and one past it, to compare the cost of reading with that of
// refusing.
BENCHMARK(BM_ManifestParse)->Arg(AssetBundleManifest::kMaxLines)->Arg(160000)->Unit(benchmark::kMillisecond);

// 160,000 short lines in some 400 KB (one bundle line, then blank and stray lines).
void BM_ManifestParse160kShortLines(benchmark::State& state) {
  std::string text = ManifestText(1);
  // Odd i adds a blank line and even i "x y": 80,000 lines of 1 byte and 79,999 of 4, which is
  // 399,996 bytes after the first line.
  for (int i = 1; i < 160000; ++i) text += i % 2 ? "\n" : "x y\n";
  bool ok = false;
  for (auto _ : state) {
    auto parsed = AssetBundleManifest::Parse(text);
    ok = parsed.Ok();
    benchmark::DoNotOptimize(parsed);
  }
  state.SetLabel(std::to_string(text.size() / 1024) + " KB, " + (ok ? "parsed" : "refused"));
}
BENCHMARK(BM_ManifestParse160kShortLines)->Unit(benchmark::kMillisecond);

void BM_BundleOpen40k(benchmark::State& state) {
  const std::string bytes = ManyEntryBundle(40000);
  for (auto _ : state) {
    auto bundle = AssetBundle::Open(bytes);
    if (!bundle) state.SkipWithError(bundle.ErrorText().c_str());
    benchmark::DoNotOptimize(bundle);
  }
}
// The count is fixed at 5, so the library does not pick its own number of iterations.
BENCHMARK(BM_BundleOpen40k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BundleLoadAsset40k(benchmark::State& state) {
  // Opened once outside the loop, so the timing covers building the name and loading the asset,
  // not the opening.
  auto bundle = AssetBundle::Open(ManyEntryBundle(40000)).Value();
  size_t i = 0;
  for (auto _ : state) {
    // Walks through all 40,000 names and then starts again at 0, rather than asking for one asset
    // over and over.
    auto r = bundle->LoadAsset("assets/t/" + std::to_string(i++ % 40000) + ".txt", AssetType::Text);
    if (!r->text) state.SkipWithError("no text");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BundleLoadAsset40k)->Unit(benchmark::kMicrosecond);

// The player's frames while its manager downloads and reads a manifest of so many lines
// (160,000 is refused; 50,000, the bound, is read on a worker).
void BM_ManagerInitializeLongestFrame(benchmark::State& state) {
  const size_t lines = static_cast<size_t>(state.range(0));
  // The manager is served a bundle, not plain text: the manifest is a text asset inside it under
  // kManifestAssetName.
  BundleWriter w("Android");
  (void)w.Add(kManifestAssetName, AssetKind::Text, ManifestText(lines));
  const std::string manifestBundle = w.Finish().Value();
  httplib::Server server;
  // The handler reads manifestBundle by reference on the serving thread, so the string must
  // outlive that thread.
  server.Get("/team/Android/Android", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(manifestBundle, "application/octet-stream");
  });
  // Bound before the thread starts, so the port is known when the URL is put together.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });

  // The player's clock is given a fixed step of 1/60 s; the frames' real cost is measured apart
  // from it, with steady_clock.
  Player player{std::make_unique<FixedStepClock>(1.0 / 60)};
  player.scenes().Register(0, "Empty", [](Player&) {});
  player.Boot();
  InstallHttpClient(player, CurlHttpClient::Create().Value());
  AssetBundleManager& manager = AssetBundleManager::FindOrCreate(player);
  // The maximum over the frames of all iterations, not of the last one alone.
  double longest = 0;
  std::string error;
  for (auto _ : state) {
    auto op = manager.InitializeFrom("http://127.0.0.1:" + std::to_string(port) + "/team/");
    while (!op->IsDone()) {
      // Only Step() lies between the two readings; the sleep below counts towards the benchmark's
      // own time but not towards the longest frame.
      const auto start = std::chrono::steady_clock::now();
      player.Step();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    error = manager.InitializeError();
  }
  state.counters["longest_frame_ms"] = longest;
  state.SetLabel(error.empty() ? "read" : error);
  // The line count is part of the figure's name, so the two sizes get a summary row each instead
  // of one replacing the other.
  Bench::Summarize("bundle_bench", std::to_string(lines) + "-line manifest: longest frame (ms)", std::to_string(longest));
  player.Shutdown();
  // stop() makes listen_after_bind return, without which join would wait forever; the join is
  // needed because destroying a joinable std::thread ends the program.
  server.stop();
  serving.join();
}
// Wall time is reported because the sleeps and the work of other threads do not show in this
// thread's CPU time.
BENCHMARK(BM_ManagerInitializeLongestFrame)->Arg(AssetBundleManifest::kMaxLines)->Arg(160000)
    ->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

// The summary is written last, since the benchmarks note their figures while they run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Terrace::Bench::WriteSummary();
  return 0;
}
