// A drawn frame of the penalty menu: the sample club's menu with every picture, drawn by
// the null renderer every frame (cameras, scene draws, both UI draw lists), frames back to
// back on a fixed frame time. Three passes of frames after the menu settles; prints the CPU
// per frame (median, p99) and the heap allocations per frame, each beside its budget and
// the ratio, one line per figure, four columns:
//   name figure budget ratio
// (penalty_menu_drawn.cpu_median_us 21.3 25 0.85), and notes the same figures for
// ./dev bench's summary table. Figures only, never a failure.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_summary.h"
#include "bench/penalty_session.h"

using namespace Terrace;
using namespace Terrace::Bench;

namespace {

constexpr double kCpuBudgetMicros = 25;  // the drawn menu's frame
constexpr double kAllocationBudget = 0;  // per frame, in steady state
constexpr int kPasses = 3;
constexpr int kFramesPerPass = 2000;

double At(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

struct Pass {
  double medianMicros = 0, p99Micros = 0;
  double allocationsPerFrame = 0, allocationsMax = 0;
};

std::string Ratio(double figure, double budget) {
  if (budget > 0) return Fixed(figure / budget);
  return figure == 0 ? "0.00" : "inf";
}

void Line(const char* name, const char* figure, double value, int decimals, double budget) {
  const std::string v = Fixed(value, decimals), b = Fixed(budget, 0), r = Ratio(value, budget);
  std::printf("%s.%s %s %s %s\n", name, figure, v.c_str(), b.c_str(), r.c_str());
  Summarize(name, figure, v + " (budget " + b + ", ratio " + r + ")");
}

}  // namespace

int main() {
  QuietLog log;
  SampleService service;
  if (!service.Started()) {
    std::printf("frame bench: the sample service did not start\n");
    return 0;
  }
  ScratchFolder folder("terrace-frame-bench");
  PenaltySession session(service, folder.Path(), 1.0 / 60, RenderPolicy::EveryFrame);
  session.Boot();
  if (!session.StepUntil([&] { return log.allImages && session.MenuShown(); }, 60)) {
    std::printf("frame bench: the penalty menu never showed\n");
    return 0;
  }
  Player& player = session.player();
  for (int i = 0; i < 240; ++i) player.Step();  // the menu settles and the lists grow

  std::vector<Pass> passes;
  for (int pass = 0; pass < kPasses; ++pass) {
    std::vector<double> cpu, allocations;
    cpu.reserve(kFramesPerPass);
    allocations.reserve(kFramesPerPass);
    for (int i = 0; i < kFramesPerPass; ++i) {
      const uint64_t a = ThreadAllocations();
      const double c = PenaltySession::ThreadCpuSeconds();
      player.Step();
      cpu.push_back(PenaltySession::ThreadCpuSeconds() - c);
      allocations.push_back(static_cast<double>(ThreadAllocations() - a));
    }
    Pass p;
    p.medianMicros = At(cpu, 0.5) * 1e6;
    p.p99Micros = At(cpu, 0.99) * 1e6;
    double total = 0;
    for (double n : allocations) total += n;
    p.allocationsPerFrame = total / static_cast<double>(allocations.size());
    p.allocationsMax = At(allocations, 1.0);
    passes.push_back(p);
  }
  // The middle pass by its median.
  std::sort(passes.begin(), passes.end(), [](const Pass& a, const Pass& b) { return a.medianMicros < b.medianMicros; });
  const Pass& m = passes[passes.size() / 2];

  const char* name = "penalty_menu_drawn";
  std::printf("# %d passes of %d frames, the middle pass by median; name figure budget ratio\n", kPasses,
              kFramesPerPass);
  Line(name, "cpu_median_us", m.medianMicros, 1, kCpuBudgetMicros);
  Line(name, "cpu_p99_us", m.p99Micros, 1, kCpuBudgetMicros);
  Line(name, "allocations_per_frame", m.allocationsPerFrame, 4, kAllocationBudget);
  Line(name, "allocations_max_frame", m.allocationsMax, 0, kAllocationBudget);
  session.player().Shutdown();
  WriteSummary();
  return 0;
}
