// Frame-loop cost with 1,000 objects of three components each, and the cost of resuming
// a waiting task. Figures only: time per frame, and component moments or resumes a second
// (items_per_second).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/player.h"

using namespace Terrace;

namespace {

class Spinner : public Component {
 protected:
  // Scaled by frame time: at the benchmark's fixed 1/60 s, each update turns the object by 90 / 60
  // = 1.5.
  void Update() override { transform().Rotate({0, 90 * time().deltaTime, 0}); }
};

class Mover : public Component {
 protected:
  void FixedUpdate() override { transform().Translate({0, 0, 0.01f}); }
};

class Counter : public Component {
 public:
  long long n = 0;

 protected:
  void LateUpdate() override { ++n; }
};

// Boots the player and takes one step before handing it over, so building the scene stays out of
// the measured loop. The builder copies the object count, because the player keeps the lambda
// after this function has returned.
std::unique_ptr<Player> MakePlayer(int objects) {
  auto player = std::make_unique<Player>(std::make_unique<FixedStepClock>(1.0 / 60));
  player->scenes().Register(0, "Bench", [objects](Player& p) {
    for (int i = 0; i < objects; ++i) {
      GameObject& o = p.CreateObject("o" + std::to_string(i));
      o.AddComponent<Spinner>();
      o.AddComponent<Mover>();
      o.AddComponent<Counter>();
    }
  });
  player->Boot();
  player->Step();
  return player;
}

void BM_FrameLoop(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  auto player = MakePlayer(objects);
  for (auto _ : state) player->Step();
  // Three components per object: 1,000 objects make 3,000 items an iteration. Mover counts once
  // per frame, however many fixed steps that frame runs.
  state.SetItemsProcessed(state.iterations() * objects * 3);
  state.counters["components"] = objects * 3;
}
BENCHMARK(BM_FrameLoop)->Arg(1000)->Arg(100)->Unit(benchmark::kMicrosecond);

class Waiter : public Component {
 public:
  long long resumes = 0;
  void Begin(int tasks) {
    for (int i = 0; i < tasks; ++i) StartCoroutine(Loop());
  }

 private:
  Task Loop() {
    // Never finishes, so every task begun is still waiting at each later frame.
    for (;;) {
      co_await NextFrame{};
      ++resumes;
    }
  }
};

void BM_TaskResume(benchmark::State& state) {
  const int tasks = static_cast<int>(state.range(0));
  Player player(std::make_unique<FixedStepClock>(1.0 / 60));
  Waiter* waiter = nullptr;
  player.scenes().Register(0, "Bench", [&](Player& p) { waiter = &p.CreateObject("w").AddComponent<Waiter>(); });
  player.Boot();
  player.Step();
  waiter->Begin(tasks);
  // One unmeasured step first. The count is read after it, so only resumes made inside the timed
  // loop are reported, as counted and not as tasks times frames.
  player.Step();
  const long long before = waiter->resumes;
  for (auto _ : state) player.Step();
  state.SetItemsProcessed(waiter->resumes - before);
}
BENCHMARK(BM_TaskResume)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
