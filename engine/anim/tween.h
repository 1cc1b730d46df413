// A handle to a running tween: change its delay, ease, time mode, loops and completion
// callback, ask whether it still runs, kill it. Copyable; it never keeps the tween alive
// and every operation on an ended (or empty) handle does nothing. The Tweens service
// owns the tween itself; its owners (components, objects) end it when destroyed.
#pragma once

#include <functional>
#include <memory>

#include "engine/anim/ease.h"

namespace Terrace {

class Component;
class GameObject;

namespace detail {
struct TweenState;
}

// Scaled time follows Time::timeScale (paused at 0, slow in slow motion); unscaled time
// runs on regardless, for menus shown while the game is paused.
enum class TimeMode { Scaled, Unscaled };
// Restart jumps back to the start value for every loop; Yoyo plays every other loop backwards.
enum class LoopType { Restart, Yoyo };
// Stop leaves the value where it is and skips the completion callback; Complete sets the
// end value and runs the callback.
enum class KillMode { Stop, Complete };

// Whose lifetime bounds a tween: a component or an object (it ends, without its
// completion callback, when that one is destroyed), or nobody.
class TweenOwner {
 public:
  TweenOwner(const Component& component);   // NOLINT: implicit on purpose
  TweenOwner(const GameObject& object);     // NOLINT
  explicit TweenOwner(std::weak_ptr<const void> lifetimeToken) : token_(std::move(lifetimeToken)), owned_(true) {}
  // For tweens over values that outlive every scene (tests, the player's own overlays).
  static TweenOwner Unowned() { return TweenOwner(); }

  const std::weak_ptr<const void>& Token() const { return token_; }
  bool Owned() const { return owned_; }

 private:
  TweenOwner() = default;
  std::weak_ptr<const void> token_;
  bool owned_ = false;
};

class Tween {
 public:
  Tween() = default;

  // True from creation until it completes or is killed (or an owner is destroyed).
  bool IsActive() const;
  void Kill(KillMode mode = KillMode::Stop);

  // Runs once, after the end value has been set. Replaces an earlier callback.
  Tween& OnComplete(std::function<void()> callback);
  // Seconds before the tween starts; its start value is read when the delay has passed.
  Tween& SetDelay(float seconds);
  Tween& SetEase(Ease ease);
  Tween& SetTimeMode(TimeMode mode);
  // Plays `loops` times (-1: endlessly; an endless tween never completes).
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Ends the tween also when this component or object is destroyed.
  Tween& AddOwner(const TweenOwner& owner);

  float Duration() const;  // one loop, seconds
  // Seconds played (after the delay, all loops), 0 for an ended tween.
  float Elapsed() const;

  bool operator==(const Tween& other) const { return !state_.owner_before(other.state_) && !other.state_.owner_before(state_); }

 private:
  friend class Tweens;
  explicit Tween(std::weak_ptr<detail::TweenState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::TweenState> Live() const;

  std::weak_ptr<detail::TweenState> state_;
};

}  // namespace Terrace
