// Internal state of one tween, shared by the Tweens service (which owns it) and the
// Tween handles (which watch it). Not part of the public API.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/tween.h"

namespace Terrace::detail {

// What a tween does with its value, set up by the typed front ends of Tweens.
struct TweenActions {
  std::function<void()> capture;             // reads the start value
  std::function<void(float eased)> apply;    // sets the value at eased progress
  std::function<void(bool atEnd)> finish;    // sets exactly the end (or the start) value
};

struct TweenState {
  TweenActions actions;
  std::function<void()> onComplete;
  std::vector<std::weak_ptr<const void>> owners;
  double duration = 0;   // one loop, seconds
  double delay = 0;      // seconds left before it starts
  double elapsed = 0;    // seconds played since the start
  Ease ease = kDefaultEase;
  TimeMode timeMode = TimeMode::Scaled;
  int loops = 1;         // -1 endless
  LoopType loopType = LoopType::Restart;
  int64_t createdFrame = 0;
  bool started = false;
  bool alive = true;

  bool OwnersAlive() const {
    for (auto& o : owners)
      if (o.expired()) return false;
    return true;
  }
  // Sets the value at the end of the last loop and runs the callback (once).
  void Complete();
  // Value after `elapsed` seconds; completes when the last loop has played.
  void Advance(double seconds);
};

}  // namespace Terrace::detail
