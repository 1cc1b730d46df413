// The headless test harness: a Player with a fixed frame time (repeatable to the bit),
// scripted pointer and key input, and the log lines captured. Header-only; tests build
// their scenes with player.scenes().Register(...) and then call Boot(). Each TestPlayer's
// log() holds its own player's lines (its frames, the test code run between them, its
// workers' jobs), so two can live at once; it is also the process's sink while it lives
// (lines of other threads), and those captures nest.
// Test code between frames reads this player's state (`T::Instance()`, class-wide events,
// tables): a TestPlayer enters its player's registry for its lifetime. With two alive the
// later one is read outside their frames; enter the other with Terrace::StateScope.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "engine/core/input_script.h"
#include "engine/core/log.h"
#include "engine/core/frame_loop_guard.h"
#include "engine/core/player.h"
#include "platform/http/http_client.h"

namespace Terrace::Testing {

class TestPlayer {
 public:
  explicit TestPlayer(double frameSeconds = 1.0 / 60)
      : player_(MakePlayer(frameSeconds, clock_)), ambient_(player_->state()) {
    player_->SetLogSink(&log_);
    // A frame that decodes or encodes a picture ends the test.
    player_->frameLoopGuard().mode = FrameLoopGuard::Mode::Abort;
  }
  ~TestPlayer() { player_->Shutdown(); }

  Player& player() { return *player_; }
  Player* operator->() { return player_.get(); }
  ScopedLogCapture& log() { return log_; }
  double FrameSeconds() const { return clock_->Step(); }
  double Now() const { return player_->time().realtimeSinceStartup; }

  void Boot(int buildIndex = 0) { player_->Boot(buildIndex); }
  void RunFrames(int frames) {
    for (int i = 0; i < frames && !player_->QuitRequested(); ++i) Step();
  }
  // Simulated seconds of frames.
  void RunSeconds(double seconds) {
    const double end = Now() + seconds - kTimeEpsilon;
    while (Now() < end && !player_->QuitRequested()) Step();
  }
  // Steps until the condition holds or the simulated time runs out; returns whether it held.
  bool RunUntil(const std::function<bool()>& condition, double maxSeconds = 10) {
    const double end = Now() + maxSeconds;
    while (!condition()) {
      if (Now() >= end || player_->QuitRequested()) return false;
      Step();
    }
    return true;
  }

  // One frame. While the player waits on work that takes real time (its worker threads
  // decoding pictures, a request to a real server), simulated time does not run ahead of
  // the wall clock: such work gets the time it would on a device, however loaded the
  // machine, and frames run back to back again once it is done.
  void Step() {
    const HttpClient* http = player_->services().Find<HttpClient>();
    const bool waitsOnNetwork = http && !http->InProcess() && http->InFlightCount() > 0;
    if (waitsOnNetwork || player_->background().PendingCount() > 0) {
      const auto now = std::chrono::steady_clock::now();
      if (!pacing_) {
        pacing_ = true;
        paceWallStart_ = now;
        paceSimulatedStart_ = Now();
      }
      const auto due = paceWallStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                            std::chrono::duration<double>(Now() - paceSimulatedStart_));
      if (due > now) std::this_thread::sleep_until(due);
    } else {
      pacing_ = false;
    }
    player_->Step();
  }

  // Frames until the condition holds, with a millisecond of real time between them for
  // the sockets of a loopback server; the bound is wall-clock (the server answers in real
  // time), not a timing check. Returns whether it held.
  bool StepUntil(const std::function<bool()>& condition, double wallSeconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      player_->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Input, applied at the start of the next frame. Positions in screen pixels, y up.
  void Down(Vector2 p) { player_->input().Queue({InputEvent::Kind::PointerDown, p}); }
  void Move(Vector2 p) { player_->input().Queue({InputEvent::Kind::PointerMove, p}); }
  void Up(Vector2 p) { player_->input().Queue({InputEvent::Kind::PointerUp, p}); }
  void Tap(Vector2 p) {
    Down(p);
    Up(p);
    player_->Step();
  }
  // Down, a move every frame for `seconds`, then up; runs the frames.
  void Swipe(Vector2 from, Vector2 to, double seconds) {
    Down(from);
    player_->Step();
    const int frames = std::max(1, static_cast<int>(std::lround(seconds / FrameSeconds())));
    for (int i = 1; i <= frames; ++i) {
      Move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
      player_->Step();
    }
    Up(to);
    player_->Step();
  }
  void Back() {
    InputEvent e{InputEvent::Kind::KeyDown};
    e.key = KeyCode::Escape;
    player_->input().Queue(e);
    e.kind = InputEvent::Kind::KeyUp;
    player_->input().Queue(e);
  }
  // Runs a script in the input-script format from now on (its times are absolute).
  InputScriptRunner& RunScript(std::string_view text) {
    auto parsed = ParseInputScript(text);
    for (auto& e : parsed.errors) Log::Error("script " + e);
    script_ = std::make_unique<InputScriptRunner>(*player_, std::move(parsed.commands));
    return *script_;
  }

 private:
  ScopedLogCapture log_;
  FixedStepClock* clock_ = nullptr;
  std::unique_ptr<Player> player_;
  StateScope ambient_;  // after player_: ends first
  std::unique_ptr<InputScriptRunner> script_;
  bool pacing_ = false;
  std::chrono::steady_clock::time_point paceWallStart_;
  double paceSimulatedStart_ = 0;

  static std::unique_ptr<Player> MakePlayer(double frameSeconds, FixedStepClock*& clock) {
    auto owned = std::make_unique<FixedStepClock>(frameSeconds);
    clock = owned.get();
    return std::make_unique<Player>(std::move(owned));
  }
};

}  // namespace Terrace::Testing
