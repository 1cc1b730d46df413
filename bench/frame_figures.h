// What a feature's frame benchmark measures of each frame on the frame loop: the thread's
// CPU time and heap allocations (alloc_counter.cpp must be linked), the log kept quiet,
// and the figures printed with their budgets and noted for the summary table. Bench only.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_summary.h"
#include "engine/core/log.h"
#include "engine/core/player.h"

namespace Terrace::Bench {

class SilentLog final : public LogSink {
 public:
  SilentLog() : previous_(Log::SetSink(this)) {}
  ~SilentLog() override { Log::SetSink(previous_); }
  SilentLog(const SilentLog&) = delete;
  SilentLog& operator=(const SilentLog&) = delete;
  void Write(LogLevel, std::string_view) override {}

 private:
  LogSink* previous_;
};

inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

struct FrameFigures {
  std::vector<double> cpu;          // seconds a frame
  std::vector<double> allocations;  // a frame
};

// One frame on its own, for a debugger: TERRACE_BENCH_TRACE=1 makes a frame benchmark run
// one of these after its measured frames (break on TraceBegin, then on malloc until
// TraceEnd, to see who allocates).
[[gnu::noinline]] inline void TraceBegin() { asm volatile("" ::: "memory"); }
[[gnu::noinline]] inline void TraceEnd() { asm volatile("" ::: "memory"); }
inline void TracedStep(Player& player) {
  TraceBegin();
  player.Step();
  TraceEnd();
}

// `frames` steps of `player`, `before(i)` ahead of each (input, the device's pose).
inline FrameFigures MeasureFrames(Player& player, int frames, const std::function<void(int)>& before) {
  FrameFigures f;
  f.cpu.reserve(static_cast<size_t>(frames));
  f.allocations.reserve(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    if (before) before(i);
    const uint64_t a = ThreadAllocations();
    const double c = ThreadCpuSeconds();
    player.Step();
    f.cpu.push_back(ThreadCpuSeconds() - c);
    f.allocations.push_back(static_cast<double>(ThreadAllocations() - a));
  }
  return f;
}

// One line of figures, and the same figures for the summary table under `benchmark`.
inline void ReportFrames(const std::string& benchmark, const std::string& name, const FrameFigures& f) {
  const double median = Percentile(f.cpu, 0.5) * 1e6, p99 = Percentile(f.cpu, 0.99) * 1e6;
  const double allocMedian = Percentile(f.allocations, 0.5), allocMax = Percentile(f.allocations, 1.0);
  std::printf("%-36s cpu median %8.1f us  p99 %8.1f us  allocations median %.0f  max %.0f  (budget 0)\n", name.c_str(),
              median, p99, allocMedian, allocMax);
  Summarize(benchmark, name + " cpu median us", Fixed(median, 1));
  Summarize(benchmark, name + " cpu p99 us", Fixed(p99, 1));
  Summarize(benchmark, name + " allocations median", Fixed(allocMedian, 0));
  Summarize(benchmark, name + " allocations max", Fixed(allocMax, 0));
  Summarize(benchmark, name + " allocations budget", "0");
}

}  // namespace Terrace::Bench
