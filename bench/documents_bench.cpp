// Reading documents into records: a generated ~1 MB match list (a few thousand
// targets with candidates, nested metadata, strings and numbers) parsed into typed
// records, against simdjson's own validation pass over the same bytes, and writing
// the records back out. Figures are bytes per second of JSON text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/documents/json.h"

namespace BenchDocs {

struct PlayerMeta {
  std::string playerName;
  std::string playerId;
  std::string playerNumber;
  std::string playerImage;
  std::string playerPosition;
  bool playerEnabled = false;
  bool correct = false;
};
// The macro names the fields again, so renaming one means changing both the struct and this list.
TERRACE_JSON_RECORD(PlayerMeta, playerName, playerId, playerNumber, playerImage, playerPosition, playerEnabled,
                    correct)

struct Candidate {
  std::string response;
  int votes = 0;
  PlayerMeta metaData;
};
TERRACE_JSON_RECORD(Candidate, response, votes, metaData)

struct MatchMeta {
  std::string homeTeam;
  std::string awayTeam;
  std::string gameId;
  bool correct = false;
  std::string title;
};
TERRACE_JSON_RECORD(MatchMeta, homeTeam, awayTeam, gameId, correct, title)

struct Target {
  std::string targetName;
  double startTime = 0;
  double endTime = 0;
  std::vector<Candidate> responses;
  MatchMeta metaData;
  std::vector<float> weights;
};
TERRACE_JSON_RECORD(Target, targetName, startTime, endTime, responses, metaData, weights)

struct Targets {
  std::vector<Target> targets;
};
TERRACE_JSON_RECORD(Targets, targets)

}  // namespace BenchDocs

namespace {

using namespace BenchDocs;

// Deterministic content so runs compare; about 1 MB at 1000 targets.
Targets MakeTargets(int count) {
  static const char* positions[] = {"Goalkeeper", "Defender", "Midfielder", "Forward"};
  static const char* teams[] = {"FCB", "RMA", "ATM", "SEV", "VAL", "BET", "RSO", "ATH"};
  Targets doc;
  std::uint32_t seed = 12345;
  // A linear congruential generator: the unsigned arithmetic wraps at 32 bits by definition, and
  // each call returns the new state. With the fixed seed, the sequence is the same in every run.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int t = 0; t < count; ++t) {
    Target target;
    target.targetName = "match-2024-" + std::to_string(t);
    // Target 1 starts 604800000 after target 0 and each target ends 7200000 after its own start,
    // so the windows never overlap.
    target.startTime = 1.7e12 + t * 604800000.0;
    target.endTime = target.startTime + 7200000.0;
    // The offset of 3 keeps the two teams different: t = 6 pairs index 6 with 9 % 8 = 1. The
    // matchday runs from 1 to 38, so t = 37 gives 38 and t = 38 gives 1 again. The title's inner
    // quotes need escaping in JSON, and its non-ASCII characters are two bytes each.
    target.metaData = {teams[t % 8], teams[(t + 3) % 8], "g" + std::to_string(100000 + t), t % 2 == 0,
                       "Matchday " + std::to_string(t % 38 + 1) + " \xC2\xB7 Estadi \"Ol\xC3\xADmpic\""};
    for (int r = 0; r < 3; ++r) {
      Candidate c;
      c.response = "p" + std::to_string(next() % 100000);
      c.votes = static_cast<int>(next() % 50000);
      // A braced list is evaluated left to right, so the next() calls happen in a fixed order and
      // the content does not depend on the compiler.
      c.metaData = {"Jugador N\xC3\xBA" "mero " + std::to_string(r), std::to_string(next() % 1000000),
                    std::to_string(next() % 99 + 1),
                    "https://content.example/headshots/" + std::to_string(next() % 100000) + ".png",
                    positions[next() % 4], true, false};
      target.responses.push_back(std::move(c));
    }
    // The first two weights are exact in binary; the third lies between 0 and about 142.7 and
    // usually has a long fraction, such as 500 / 7 = 71.43, which makes number handling do more
    // work.
    target.weights = {0.25f, 0.5f, static_cast<float>(next() % 1000) / 7.0f};
    doc.targets.push_back(std::move(target));
  }
  return doc;
}

// Built once, on the first call. The benchmarks fetch it before their timed loops, so generating
// and writing the text is not measured.
const std::string& Document() {
  static const std::string text = Terrace::Json::Write(MakeTargets(1000));
  return text;
}

void BM_ParseRecords_ReusedParser(benchmark::State& state) {
  const std::string& text = Document();
  Terrace::Json::Parser parser;
  for (auto _ : state) {
    auto doc = parser.Parse<Targets>(text);
    benchmark::DoNotOptimize(doc);
    // Keeps a failed or partial parse from being reported as a fast one. The 1000 has to match the
    // count passed in Document().
    if (!doc || doc->targets.size() != 1000) state.SkipWithError("document did not parse");
  }
  // The total over all iterations, which the library divides by the elapsed time: 10 iterations
  // over 1000000 bytes are reported as 10000000.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["document_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseRecords_ReusedParser)->Unit(benchmark::kMicrosecond);

void BM_ParseRecords_FreshParser(benchmark::State& state) {
  const std::string& text = Document();
  for (auto _ : state) {
    // No parser is carried from one iteration to the next here, so the gap to
    // BM_ParseRecords_ReusedParser is the effect of keeping one.
    auto doc = Terrace::Json::Parse<Targets>(text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseRecords_FreshParser)->Unit(benchmark::kMicrosecond);

// The floor: validating and indexing the text without building records.
void BM_LoadOnly(benchmark::State& state) {
  const std::string& text = Document();
  // Kept across iterations as in BM_ParseRecords_ReusedParser, so parser setup does not blur the
  // comparison between the two.
  Terrace::Json::Parser parser;
  for (auto _ : state) {
    auto root = parser.Load(text);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadOnly)->Unit(benchmark::kMicrosecond);

void BM_WriteRecords(benchmark::State& state) {
  // Built outside the loop, so that only the writing is timed.
  const Targets doc = MakeTargets(1000);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = Terrace::Json::Write(doc);
    // The same records are written each time, so the last size holds for every iteration.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
