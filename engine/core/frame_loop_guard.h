// Work that never belongs on the frame loop (decoding and encoding pictures) checks in
// here. While a Player steps a frame on this thread, an armed guard logs the call as an
// error, counts it and, when strict, aborts: the tests' players arm it strictly, so a
// frame that decodes or encodes fails the test that drives it. Unarmed (the default in
// the apps) it costs one relaxed load.
#pragma once

#include <cstdint>

namespace Terrace::FrameLoopGuard {

enum class Mode : uint8_t {
  Off,     // nothing is checked
  Report,  // logged as an error and counted
  Abort,   // logged, then the process aborts
};

void Arm(Mode mode);
Mode CurrentMode();
// Calls caught since the start of the process.
uint64_t Caught();

// True while a frame is being stepped on this thread (and no Allow is open).
bool OnFrameLoop();
// Called by the work that must stay off the frame loop: "EncodePng", "DecodeImage", ...
void Check(const char* what);

// Player::Step holds one for the frame.
class StepScope {
 public:
  StepScope();
  ~StepScope();
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;
};

// Work inside it passes: the developer's screenshots, which a fan's device never takes.
class Allow {
 public:
  Allow();
  ~Allow();
  Allow(const Allow&) = delete;
  Allow& operator=(const Allow&) = delete;
};

}  // namespace Terrace::FrameLoopGuard
