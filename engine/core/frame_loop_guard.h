// Work that never belongs on the frame loop (decoding and encoding pictures) checks in
// here. Each Player owns a Watch and holds it over the frames it steps on this thread;
// a call made meanwhile is logged as an error, counted on that player's watch and, when
// the watch is strict, aborts: the tests' players are strict, so a frame that decodes or
// encodes fails the test that drives it. Off (the default in the apps) it costs a load.
#pragma once

#include <cstdint>

namespace Terrace::FrameLoopGuard {

enum class Mode : uint8_t {
  Off,     // nothing is checked
  Report,  // logged as an error and counted
  Abort,   // logged, then the process aborts
};

// A player's watch: how strict it is and what it caught. Set and read on the player's
// thread (the frame loop).
struct Watch {
  Mode mode = Mode::Off;
  uint64_t caught = 0;  // calls caught in this player's frames
};

// True while a frame is being stepped on this thread (and no Allow is open).
bool OnFrameLoop();
// Called by the work that must stay off the frame loop: "EncodePng", "DecodeImage", ...
void Check(const char* what);

// Player::Step holds one over the frame, with the player's watch.
class StepScope {
 public:
  explicit StepScope(Watch& watch);
  ~StepScope();
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  Watch* previous_;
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
