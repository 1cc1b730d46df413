#include "engine/core/frame_loop_guard.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"

namespace Terrace::FrameLoopGuard {

namespace {

// The watch of the frame this thread is stepping, if any (a player steps on one thread).
thread_local Watch* stepping = nullptr;
thread_local int allowed = 0;

}  // namespace

bool OnFrameLoop() { return stepping && allowed == 0; }

void Check(const char* what) {
  if (!OnFrameLoop() || stepping->mode == Mode::Off) return;
  const Mode m = stepping->mode;
  ++stepping->caught;
  const std::string line = std::string(what) + " called on the frame loop";
  Log::Error(line);
  if (m == Mode::Abort) {
    std::fprintf(stderr, "%s\n", line.c_str());  // the log may be captured
    std::abort();
  }
}

StepScope::StepScope(Watch& watch) : previous_(stepping) { stepping = &watch; }
StepScope::~StepScope() { stepping = previous_; }
Allow::Allow() { ++allowed; }
Allow::~Allow() { --allowed; }

}  // namespace Terrace::FrameLoopGuard
