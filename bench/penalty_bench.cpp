// The penalty game on the sample club over loopback: cold and warm start to the menu
// against the floor of fetching (or reading) and decoding the same pictures directly;
// frame CPU and heap allocations per frame in the menu, in ball flight and during a dive
// (their time column is the measured frames' own wall time); the physics step with the
// stadium's colliders and the ball in flight; the keeper's animator over dive after dive;
// picture decode and store per megapixel. Figures only, never a failure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_summary.h"
#include "bench/penalty_session.h"
#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/image_codec.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/goal_keeper.h"
#include "penalty/kit/shoot.h"
#include "penalty/ui_manager.h"

using namespace Terrace;
using namespace Terrace::Bench;

namespace {

// Sorts its own copy, so the caller's samples keep their order. No samples give 0. An even count
// gives the upper of the two middle values: of four, the third smallest.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
// p is a fraction from 0 to 1, and the result is always a real sample, not an interpolation. With
// 150 samples and p 0.99 the index is 148 (148.5 cut down). The clamp keeps p = 1 inside the list.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Built on first use and then shared by every benchmark. Its picture count therefore runs on
// through the whole process, and a caller that wants its own share takes a difference.
SampleService& Sample() {
  static SampleService service;
  return service;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A view without ownership: the string must outlive it. A temporary passed here lasts only to the
// end of the calling statement.
std::span<const uint8_t> BytesOf(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// ---- start to the menu ----------------------------------------------------------------

struct StartRun {
  double seconds = 0;        // wall time from the boot to the menu with every picture
  double worstFrameCpu = 0;  // seconds
  // Requests that reached the service during this run alone.
  int pictureRequests = 0;
  // Pictures the log reported as loaded from the device store.
  int fromStore = 0;
  // Stays false when the menu did not show in time; the other figures then mean nothing.
  bool ok = false;
};

// The folder decides the kind of start: empty makes it cold, filled by an earlier run makes it
// warm. The log is declared before the session, so it hears the session from the start and is
// still the sink while the session shuts down.
StartRun StartToMenu(const std::filesystem::path& saveFolder) {
  StartRun run;
  QuietLog log;
  const int requestsBefore = Sample().PictureRequests();
  // Taken before the session is built, so creating the player and its HTTP client counts towards
  // the start.
  const auto start = std::chrono::steady_clock::now();
  PenaltySession session(Sample(), saveFolder);
  session.Boot();
  // Waits for both the pictures and the menu, for at most 30 s of wall time, and keeps the
  // costliest frame's CPU time on the way.
  run.ok = session.StepUntil([&] { return log.allImages && session.MenuShown(); }, 30,
                             [&](double cpu) { run.worstFrameCpu = std::max(run.worstFrameCpu, cpu); });
  // Read while the session still lives, so its shutdown is not counted.
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.pictureRequests = Sample().PictureRequests() - requestsBefore;
  run.fromStore = log.fromStore;
  return run;
}

// The pictures the penalty document names, as served (URLs filled in).
std::vector<std::string> DocumentPictureUrls(HttpClient& http) {
  auto document = http.SendBlocking(HttpRequest::Get(Sample().Url() + "/kzq/shared/penaltygame/config_QMB.json"));
  // A picture named more than once in the document is fetched once.
  std::set<std::string> unique;
  if (!document) return {};
  const std::string& body = document.Value().body;
  // Finds plain http addresses within one quoted string. The match ends at the last .png or .jpg
  // before the closing quote, so a query behind it is left out.
  const std::regex url(R"((http://[^"]+\.(png|jpg)))");
  for (std::sregex_iterator it(body.begin(), body.end(), url), end; it != end; ++it) unique.insert((*it)[1].str());
  return {unique.begin(), unique.end()};
}

// The floor: the document, then every picture it names at once, one transfer each (as
// curl --parallel does), then each picture decoded.
double ParallelFetchAndDecode(size_t* pictures) {
  auto client = CurlHttpClient::Create();
  // No client gives 0 and leaves the picture count as the caller set it.
  if (!client) return 0;
  HttpClient& http = *client.Value();
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> urls = DocumentPictureUrls(http);
  // Sized before the threads start: each one writes only its own slot and the vector never moves,
  // so no lock is needed.
  std::vector<std::string> bodies(urls.size());
  std::vector<std::thread> transfers;
  for (size_t i = 0; i < urls.size(); ++i)
    transfers.emplace_back([&, i] {
      // A failed transfer leaves its slot empty, and the picture still counts in the total.
      if (auto r = http.SendBlocking(HttpRequest::Get(urls[i]))) bodies[i] = std::move(r.Value().body);
    });
  // Every transfer must be over before the bodies are read below. Decoding then runs on this
  // thread alone, one picture after another.
  for (auto& t : transfers) t.join();
  for (const auto& body : bodies) benchmark::DoNotOptimize(DecodeImage(BytesOf(body)));
  *pictures = urls.size();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The warm floor: every stored picture read from the disk and decoded, one after another.
double ReadAndDecodeStored(const std::filesystem::path& folder, size_t* pictures) {
  const auto start = std::chrono::steady_clock::now();
  size_t n = 0;
  // The folder must exist, since the iterator throws otherwise. The caller comes here only after a
  // warm start that reached the menu.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "headshots")) {
    if (!entry.is_regular_file()) continue;
    benchmark::DoNotOptimize(DecodeImage(BytesOf(ReadFile(entry.path()))));
    ++n;
  }
  *pictures = n;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

uint64_t FolderBytes(const std::filesystem::path& folder) {
  uint64_t total = 0;
  // A store that was never written counts as 0 bytes.
  if (!std::filesystem::exists(folder)) return 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) total += entry.file_size();
  return total;
}

// Argument 0 measures a cold start, 1 a warm one. The reported medians come from the runs' own
// clocks; pausing affects only the time Google Benchmark prints.
void BM_StartToMenu(benchmark::State& state) {
  const bool warm = state.range(0) == 1;
  std::vector<double> starts, floors, worst;
  int requests = 0;
  size_t pictures = 0;
  uint64_t storedBytes = 0;
  for (auto _ : state) {
    // A new folder for each iteration, so no cold start finds pictures left by the one before.
    ScratchFolder folder("terrace-bench-start");
    if (warm) {
      state.PauseTiming();
      StartToMenu(folder.Path());  // fills the store
      state.ResumeTiming();
    }
    const StartRun run = StartToMenu(folder.Path());
    state.PauseTiming();
    // SkipWithError does not leave the loop by itself, hence the break. The medians below then
    // cover the iterations that did finish, or give 0 when there were none.
    if (!run.ok) {
      state.SkipWithError("the menu never showed");
      break;
    }
    starts.push_back(run.seconds);
    worst.push_back(run.worstFrameCpu);
    requests = run.pictureRequests;
    storedBytes = FolderBytes(folder.Path() / "headshots");
    // Each start gets its floor in the same iteration. The warm floor reads the folder the run has
    // just used, so it has to come before the folder is removed.
    floors.push_back(warm ? ReadAndDecodeStored(folder.Path(), &pictures) : ParallelFetchAndDecode(&pictures));
    state.ResumeTiming();
  }
  const double start = Median(starts), floor = Median(floors);
  state.counters["start_ms"] = start * 1e3;
  state.counters["floor_ms"] = floor * 1e3;
  // An unmeasured floor is 0, and the ratio is then given as 0 instead of dividing by it.
  state.counters["ratio"] = floor > 0 ? start / floor : 0;
  state.counters["worst_frame_cpu_ms"] = Median(worst) * 1e3;
  state.counters["picture_requests"] = requests;
  state.counters["pictures"] = static_cast<double>(pictures);
  const std::string name = warm ? "warm start to menu" : "cold start to menu";
  Summarize(name, "start, median ms", Fixed(start * 1e3, 1));
  Summarize(name, warm ? "read + decode from disk, median ms" : "parallel fetch + decode, median ms", Fixed(floor * 1e3, 1));
  Summarize(name, "ratio to the floor", Fixed(floor > 0 ? start / floor : 0));
  Summarize(name, "worst frame CPU during it, ms", Fixed(Median(worst) * 1e3, 1));
  Summarize(name, "picture requests", std::to_string(requests));
  if (!warm) {
    // What the pictures weigh on the wire against what the store keeps of them.
    auto client = CurlHttpClient::Create();
    // Fetches the pictures once more just to add up their sizes, after the timed loop.
    uint64_t downloaded = 0;
    if (client)
      for (const auto& url : DocumentPictureUrls(*client.Value()))
        if (auto r = client.Value()->SendBlocking(HttpRequest::Get(url))) downloaded += r.Value().body.size();
    Summarize(name, "stored KB / downloaded KB", Fixed(storedBytes / 1024.0, 0) + " / " + Fixed(downloaded / 1024.0, 0));
  }
}
// Seven starts of each kind, so the median is the fourth of the sorted times and a single slow run
// does not shift it.
BENCHMARK(BM_StartToMenu)->Arg(0)->Arg(1)->Iterations(7)->Unit(benchmark::kMillisecond);

// ---- frames ---------------------------------------------------------------------------

// MenuDrawn: the menu with the null renderer drawing every frame (scene and UI draw lists).
enum class Phase { Menu, Flight, Dive, MenuDrawn };

struct FrameFigures {
  std::vector<double> cpu;
  std::vector<double> allocations;
  double wall = 0;  // seconds of the measured frames so far
};

// One frame, timed and counted on this thread.
void MeasuredStep(Player& player, FrameFigures& figures) {
  const uint64_t before = ThreadAllocations();
  const double cpu = PenaltySession::ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  player.Step();
  figures.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double spent = PenaltySession::ThreadCpuSeconds() - cpu;
  const uint64_t allocations = ThreadAllocations() - before;
  figures.cpu.push_back(spent);
  figures.allocations.push_back(static_cast<double>(allocations));
}

// A hot frame's CPU on the frame loop that a feature is held to, microseconds; a drawn
// menu (null renderer) is held to less. No frame in steady state allocates.
constexpr double kHotFrameBudgetUs = 40;
constexpr double kDrawnMenuBudgetUs = 25;

// The ball put on the spot at (x, z) and struck so that it crosses the goal line at
// (goalX, goalY), flat at `speed` m/s, as a swipe would.
void Strike(float x, float z, float goalX, float goalY, float speed) {
  Shoot& shooter = *Shoot::share();
  shooter.reset(x, z);
  if (GoalKeeper* keeper = GoalKeeper::share()) keeper->reset();
  const Vector3 from = shooter.transform().Position();
  const float flight = -from.z / speed;
  const Vector3 v{(goalX - from.x) / flight, (goalY - from.y) / flight + 0.5f * 9.81f * flight, speed};
  Rigidbody& ball = *shooter._ball.Get();
  ball.SetVelocity(v);
  ball.SetAngularVelocity({0, 0, 0});
  Shoot::EventShoot().Raise();
}

void BM_Frame(benchmark::State& state) {
  const auto phase = static_cast<Phase>(state.range(0));
  QuietLog log;
  ScratchFolder folder("terrace-bench-frame");
  PenaltySession session(Sample(), folder.Path(), 1.0 / 60,
                         phase == Phase::MenuDrawn ? RenderPolicy::EveryFrame : RenderPolicy::OnRequest);
  session.Boot();
  if (!session.StepUntil([&] { return log.allImages && session.MenuShown(); }, 60)) {
    state.SkipWithError("the menu never showed");
    return;
  }
  Player& player = session.player();
  for (int i = 0; i < 120; ++i) player.Step();  // the menu settles
  int verdicts = 0;
  Subscription heard = GoalDetermine::EventFinishShoot().Subscribe([&](bool, Area) { ++verdicts; });
  const bool menu = phase == Phase::Menu || phase == Phase::MenuDrawn;
  if (!menu) {
    Penalty::UIManager::share()->StartGame();
    for (int i = 0; i < 60; ++i) player.Step();
  }

  // One shot: a fresh game, the strike, then its frames until the verdict, measured into
  // `measured` when given (a dive from the keeper's take-off), then the auto-reset. The
  // frame that hears the verdict (score, messages, the submission) is no longer flight:
  // its figures are dropped.
  const auto shot = [&](FrameFigures* measured) {
    Penalty::UIManager::share()->RestartGame();
    for (int i = 0; i < 10; ++i) player.Step();
    GoalKeeper* keeper = GoalKeeper::share();
    if (phase == Phase::Dive && GoalKeeperLevel::share()) GoalKeeperLevel::share()->setLevel(2);
    if (phase == Phase::Flight) Strike(0, -20, 0.5f, 1.2f, 20);
    if (phase == Phase::Dive) Strike(-4, -20, 2.5f, 1.2f, 20);
    player.Step();  // the strike's own frame
    const int heardBefore = verdicts;
    for (int i = 0; i < 240 && verdicts == heardBefore; ++i) {
      const bool diving = phase != Phase::Dive || (keeper && keeper->_isJumped);
      if (!measured || !diving) {
        player.Step();
        continue;
      }
      const double wallBefore = measured->wall;
      MeasuredStep(player, *measured);
      if (verdicts != heardBefore) {
        measured->cpu.pop_back();
        measured->allocations.pop_back();
        measured->wall = wallBefore;
      }
    }
    for (int i = 0; i < 100; ++i) player.Step();  // the auto-reset
  };
  // A first shot grows the buffers the later ones reuse: steady state starts after it.
  if (!menu) shot(nullptr);

  // The time column is the measured frames' mean wall time per iteration (manual time):
  // only the flight's or the dive's own frames, not the restart and the reset around them.
  FrameFigures figures;
  for (auto _ : state) {
    const double wallBefore = figures.wall;
    const size_t framesBefore = figures.cpu.size();
    if (menu)
      for (int i = 0; i < 60; ++i) MeasuredStep(player, figures);
    else
      shot(&figures);
    const size_t frames = figures.cpu.size() - framesBefore;
    state.SetIterationTime(frames ? (figures.wall - wallBefore) / static_cast<double>(frames) : 0);
  }
  const char* names[] = {"frame: menu", "frame: ball flight", "frame: keeper dive", "frame: menu, drawn"};
  const double median = Median(figures.cpu), p99 = Percentile(figures.cpu, 0.99);
  const double allocMedian = Median(figures.allocations);
  double allocMax = 0, allocTotal = 0;
  for (double a : figures.allocations) {
    allocMax = std::max(allocMax, a);
    allocTotal += a;
  }
  const double perFrame = figures.allocations.empty() ? 0 : allocTotal / static_cast<double>(figures.allocations.size());
  state.counters["cpu_median_us"] = median * 1e6;
  state.counters["cpu_p99_us"] = p99 * 1e6;
  state.counters["allocs_per_frame"] = perFrame;
  state.counters["allocs_max"] = allocMax;
  state.counters["frames"] = static_cast<double>(figures.cpu.size());
  Summarize(names[state.range(0)], "CPU median / p99, us", Fixed(median * 1e6, 1) + " / " + Fixed(p99 * 1e6, 1));
  Summarize(names[state.range(0)], "allocations per frame (mean / median / max)",
            Fixed(perFrame, 2) + " / " + Fixed(allocMedian, 0) + " / " + Fixed(allocMax, 0));
  const char* keys[] = {"menu", "flight", "dive", "menu_drawn"};
  const std::string key = std::string("penalty.frame.") + keys[state.range(0)];
  Budget(key + ".cpu_median_us", median * 1e6, phase == Phase::MenuDrawn ? kDrawnMenuBudgetUs : kHotFrameBudgetUs);
  Budget(key + ".cpu_p99_us", p99 * 1e6, kNoBudget);
  Budget(key + ".allocations_per_frame", perFrame, 0);
}
BENCHMARK(BM_Frame)->Arg(static_cast<int>(Phase::Menu))->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Arg(static_cast<int>(Phase::Flight))->Iterations(8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Arg(static_cast<int>(Phase::Dive))->Iterations(8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Arg(static_cast<int>(Phase::MenuDrawn))->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- the physics step and the animator, in the game's scene ---------------------------

struct PlayingScene {
  QuietLog log;
  // The session is declared after the log and the folder and is therefore destroyed first, while
  // both still exist.
  ScratchFolder folder{"terrace-bench-scene"};
  std::unique_ptr<PenaltySession> session;
  bool ok = false;
  PlayingScene() {
    session = std::make_unique<PenaltySession>(Sample(), folder.Path(), 1.0 / 60);
    session->Boot();
    ok = session->StepUntil([&] { return log.allImages && session->MenuShown(); }, 60);
    // Leaves ok false, and users of the scene must test it before they touch the game.
    if (!ok) return;
    Penalty::UIManager::share()->StartGame();
    for (int i = 0; i < 120; ++i) session->player().Step();
  }
};

// The step with the ball in flight, as while a shot is on its way: the ball is struck from
// the spot at the goal again every 0.6 s of steps (before it reaches the net), so that
// every timed step moves it through the stadium's colliders. Only the world's step is
// timed (manual time); the strike between steps is not.
void BM_PhysicsStep(benchmark::State& state) {
  PlayingScene scene;
  Shoot* shooter = scene.ok ? Shoot::share() : nullptr;
  Rigidbody* ball = shooter ? shooter->_ball.Get() : nullptr;
  if (!ball) {
    state.SkipWithError("the menu never showed");
    return;
  }
  PhysicsWorld& world = scene.session->player().services().Get<PhysicsWorld>();
  const float step = scene.session->player().time().fixedDeltaTime;
  const int stepsPerFlight = std::max(1, static_cast<int>(0.6f / step));
  const auto strike = [&] {
    shooter->reset(0, -20);
    ball->SetVelocity({0.6f, 4.5f, 20});
    ball->SetAngularVelocity({0, 0, 0});
  };
  strike();
  uint64_t allocations = 0;
  int64_t moving = 0, steps = 0;
  double seconds = 0;
  for (auto _ : state) {
    if (steps % stepsPerFlight == 0) strike();
    const uint64_t before = ThreadAllocations();
    const auto start = std::chrono::steady_clock::now();
    world.Step(step);
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    allocations += ThreadAllocations() - before;
    state.SetIterationTime(spent);
    seconds += spent;
    moving += glm::length(ball->Velocity()) > 1.0f ? 1 : 0;
    ++steps;
  }
  const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  const double perStep = seconds / n;
  Summarize("physics step, stadium", "time per step, us", Fixed(perStep * 1e6, 1));
  const auto colliders = scene.session->player().FindObjectsOfType<Collider>().size();
  state.counters["colliders"] = static_cast<double>(colliders);
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / n;
  state.counters["ball_moving"] = static_cast<double>(moving) / n;
  Summarize("physics step, stadium", "colliders", std::to_string(colliders));
  Summarize("physics step, stadium", "allocations per step", Fixed(static_cast<double>(allocations) / n));
  Summarize("physics step, stadium", "steps with the ball moving", Fixed(static_cast<double>(moving) / n));
  Budget("penalty.physics_step.ball_in_flight_us", perStep * 1e6, kNoBudget);
  Budget("penalty.physics_step.allocations", static_cast<double>(allocations) / n, 0);
}
BENCHMARK(BM_PhysicsStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_KeeperAnimator(benchmark::State& state) {
  PlayingScene scene;
  GoalKeeper* keeper = scene.ok ? GoalKeeper::share() : nullptr;
  Animator* animator = keeper ? keeper->_animator.Get() : nullptr;
  if (!animator) {
    state.SkipWithError("no keeper");
    return;
  }
  // Shot after shot, as in a game: the dive ("save", or "save center" every third shot)
  // played from its start, held to its end, then a second of idle; every pass of it timed.
  const char* dives[] = {GoalKeeperAnim::kSave, GoalKeeperAnim::kSave, GoalKeeperAnim::kSaveCenter};
  int shot = 0;
  float idleLeft = 0;
  animator->Play(dives[0], 0, 0);
  uint64_t allocations = 0;
  int64_t diving = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const uint64_t before = ThreadAllocations();
    const AnimatorStateInfo now = animator->GetCurrentAnimatorStateInfo(0);
    if (!now.IsName(GoalKeeperAnim::kIdle) && now.normalizedTime >= 1) {
      animator->Play(GoalKeeperAnim::kIdle, 0, 0);
      idleLeft = 1;
    } else if (now.IsName(GoalKeeperAnim::kIdle) && (idleLeft -= 1.0f / 60) <= 0) {
      animator->Play(dives[++shot % 3], 0, 0);
    }
    diving += now.IsName(GoalKeeperAnim::kIdle) ? 0 : 1;
    animator->Advance(1.0f / 60);
    allocations += ThreadAllocations() - before;
  }
  state.counters["diving"] = static_cast<double>(diving) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["dives"] = shot + 1;
  const double perPass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  Summarize("animator, keeper", "time per pass, us", Fixed(perPass * 1e6, 2));
  state.counters["allocs_per_pass"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  Summarize("animator, keeper", "allocations per pass",
            Fixed(static_cast<double>(allocations) / static_cast<double>(state.iterations())));
  Budget("penalty.keeper_animator.pass_us", perPass * 1e6, kNoBudget);
  Budget("penalty.keeper_animator.allocations", static_cast<double>(allocations) / static_cast<double>(state.iterations()), 0);
}
BENCHMARK(BM_KeeperAnimator)->Unit(benchmark::kMicrosecond);

// ---- pictures -------------------------------------------------------------------------

std::string SamplePicture() {
  // A missing file gives empty bytes here, so callers check the decode before using the picture.
  return ReadFile(std::filesystem::path(TERRACE_BENCH_CONTENT_DIR) / "kzq/shared/penaltygame/img/universal_bg.jpg");
}

void BM_PictureDecode(benchmark::State& state) {
  const std::string bytes = SamplePicture();
  double megapixels = 0;
  for (auto _ : state) {
    auto decoded = DecodeImage(BytesOf(bytes));
    if (!decoded) {
      state.SkipWithError("the sample picture does not decode");
      return;
    }
    megapixels = decoded.Value()->Width() * decoded.Value()->Height() / 1e6;
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["megapixels"] = megapixels;
  // Total megapixels over all iterations, which kIsRate divides by the run's time.
  state.counters["MP_per_s"] = benchmark::Counter(megapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PictureDecode)->Unit(benchmark::kMillisecond);

// Storing a picture: the bytes as downloaded (what the device store does), and for
// comparison re-encoding the decoded picture as PNG.
void BM_PictureStore(benchmark::State& state) {
  const bool reencode = state.range(0) == 1;
  const std::string bytes = SamplePicture();
  // Decoded once outside the loop: it supplies the size for the rate and the source for
  // re-encoding.
  auto decoded = DecodeImage(BytesOf(bytes));
  if (!decoded) {
    state.SkipWithError("the sample picture does not decode");
    return;
  }
  const double megapixels = decoded.Value()->Width() * decoded.Value()->Height() / 1e6;
  ScratchFolder folder("terrace-bench-store");
  FileSaveFileStore store(folder.Path().string());
  size_t written = 0;
  for (auto _ : state) {
    if (reencode) {
      // Encoding happens inside the loop, so this variant's time is encode plus write.
      auto png = EncodePng(*decoded.Value());
      written = png ? png.Value().size() : 0;
      if (png) benchmark::DoNotOptimize(store.WriteBytes("headshots/picture", png.Value()));
    } else {
      written = bytes.size();
      benchmark::DoNotOptimize(store.WriteBytes("headshots/picture", BytesOf(bytes)));
    }
  }
  state.counters["stored_KB"] = static_cast<double>(written) / 1024.0;
  state.counters["MP_per_s"] = benchmark::Counter(megapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PictureStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Per megapixel figures for the summary, measured once outside Google Benchmark's loop.
void SummarizePictures() {
  const std::string bytes = SamplePicture();
  auto decoded = DecodeImage(BytesOf(bytes));
  if (!decoded) return;
  const double megapixels = decoded.Value()->Width() * decoded.Value()->Height() / 1e6;
  ScratchFolder folder("terrace-bench-store");
  FileSaveFileStore store(folder.Path().string());
  // Runs a piece of work nine times and returns the median in seconds, the fifth of the sorted
  // times.
  auto time = [](const std::function<void()>& f) {
    std::vector<double> runs;
    for (int i = 0; i < 9; ++i) {
      const auto start = std::chrono::steady_clock::now();
      f();
      runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return Median(runs);
  };
  const double decode = time([&] { benchmark::DoNotOptimize(DecodeImage(BytesOf(bytes))); });
  const double store_ = time([&] { benchmark::DoNotOptimize(store.WriteBytes("headshots/p", BytesOf(bytes))); });
  const double png = time([&] {
    auto encoded = EncodePng(*decoded.Value());
    if (encoded) benchmark::DoNotOptimize(store.WriteBytes("headshots/p", encoded.Value()));
  });
  // Seconds to milliseconds, then per megapixel: 0.010 s for a picture of 2 MP would give 5.
  Summarize("picture, universal_bg.jpg", "decode, ms per MP", Fixed(decode * 1e3 / megapixels));
  Summarize("picture, universal_bg.jpg", "store as downloaded, ms per MP", Fixed(store_ * 1e3 / megapixels, 3));
  Summarize("picture, universal_bg.jpg", "store re-encoded as PNG (before), ms per MP", Fixed(png * 1e3 / megapixels));
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of the arguments, so the check that follows sees only those
  // it does not know.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The first use of the service starts it, before any benchmark is timed. If it cannot start, the
  // program still ends with 0, as it reports figures and not failures.
  if (!Sample().Started()) {
    std::fprintf(stderr, "penalty bench: the sample service did not start\n");
    return 0;
  }
  benchmark::RunSpecifiedBenchmarks();
  SummarizePictures();
  // Comes after the benchmarks and the picture figures, since both add lines to the summary.
  WriteSummary();
  benchmark::Shutdown();
  return 0;
}
