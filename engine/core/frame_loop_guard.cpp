#include "engine/core/frame_loop_guard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"

namespace Terrace::FrameLoopGuard {

namespace {

std::atomic<Mode> mode{Mode::Off};
std::atomic<uint64_t> caught{0};
thread_local int stepping = 0;
thread_local int allowed = 0;

}  // namespace

void Arm(Mode m) { mode.store(m, std::memory_order_relaxed); }
Mode CurrentMode() { return mode.load(std::memory_order_relaxed); }
uint64_t Caught() { return caught.load(std::memory_order_relaxed); }

bool OnFrameLoop() { return stepping > 0 && allowed == 0; }

void Check(const char* what) {
  const Mode m = mode.load(std::memory_order_relaxed);
  if (m == Mode::Off || !OnFrameLoop()) return;
  caught.fetch_add(1, std::memory_order_relaxed);
  const std::string line = std::string(what) + " called on the frame loop";
  Log::Error(line);
  if (m == Mode::Abort) {
    std::fprintf(stderr, "%s\n", line.c_str());  // the log may be captured
    std::abort();
  }
}

StepScope::StepScope() { ++stepping; }
StepScope::~StepScope() { --stepping; }
Allow::Allow() { ++allowed; }
Allow::~Allow() { --allowed; }

}  // namespace Terrace::FrameLoopGuard
