// The Tweens service: runs every tween of the player once a frame in the Tweens phase
// (after resumed tasks). Tweens change a value from its current value to an end value
// over a duration through a getter and a setter, so any property can be tweened (UI
// alpha, fill amount, colours, positions, texts). Owned by player.services(); install it
// with InstallTweens. The value setters run only while every owner of the tween lives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/anim/detail/tween_state.h"
#include "engine/anim/text_reveal.h"
#include "engine/anim/tween.h"
#include "engine/core/event.h"
#include "engine/core/math.h"

namespace Terrace {

class Player;
struct Time;

class Tweens {
 public:
  explicit Tweens(const Time& time);
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // From get() (read when the tween starts) to `end` over `seconds`. T is float, Vector2,
  // Vector3, Vector4 (colours) or Quaternion (the shortest way round). A tween made in
  // frame n first moves in frame n + 1, so it never plays time from before it existed.
  //   tweens.To(*this, [cg] { return cg->alpha; }, [cg](float a) { cg->alpha = a; }, 1.0f, 0.5f);
  template <class T>
  Tween To(const TweenOwner& owner, std::type_identity_t<std::function<T()>> get,
           std::type_identity_t<std::function<void(T)>> set, T end, float seconds);

  // Reveals `text` from left to right over `seconds`, the hidden part scrambling.
  Tween Text(const TweenOwner& owner, std::function<void(const std::string&)> set, std::string text,
             float seconds, const TextReveal& options = {});

  // Calls `tick(eased progress)` every frame and `tick(1)` at the end (for values that are
  // not a plain interpolation).
  Tween Custom(const TweenOwner& owner, std::function<void(float)> tick, float seconds);

  // The Tweens phase: advances every running tween by its frame time.
  void Update();

  // Ends every tween that has this owner; returns how many.
  size_t KillAll(const TweenOwner& owner, KillMode mode = KillMode::Stop);
  size_t KillAll(KillMode mode = KillMode::Stop);
  size_t ActiveCount() const;

  // Seeds for the text reveal, a fixed sequence so headless runs repeat to the bit.
  uint32_t NextSeed();

  // Starts a tween from raw actions; the typed operations above are built on it.
  Tween Start(const TweenOwner& owner, float seconds, detail::TweenActions actions);

 private:
  friend Tweens& InstallTweens(Player& player);
  void Compact();

  const Time* time_;
  std::vector<std::shared_ptr<detail::TweenState>> tweens_;
  int updating_ = 0;
  uint32_t seedState_ = 0x7E44ACEu;
  Subscription hook_;
};

// Provides a Tweens service to the player and hooks it into FramePhase::Tweens. Calling
// it again returns the one already installed.
Tweens& InstallTweens(Player& player);
// The player's Tweens service; asserts that it has been installed.
Tweens& TweensOf(Player& player);

namespace detail {
template <class T>
T Interpolate(const T& a, const T& b, float k) {
  if constexpr (std::is_same_v<T, Quaternion>) {
    return glm::slerp(a, b, k);  // takes the shorter arc
  } else {
    return a + (b - a) * k;
  }
}
}  // namespace detail

template <class T>
Tween Tweens::To(const TweenOwner& owner, std::type_identity_t<std::function<T()>> get,
                 std::type_identity_t<std::function<void(T)>> set, T end, float seconds) {
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                    std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion>,
                "tween values are float, Vector2, Vector3, Vector4 or Quaternion");
  auto start = std::make_shared<T>(end);
  detail::TweenActions actions;
  actions.capture = [get = std::move(get), start] { *start = get(); };
  actions.apply = [set, start, end](float k) { set(detail::Interpolate(*start, end, k)); };
  actions.finish = [set, start, end](bool atEnd) { set(atEnd ? end : *start); };
  return Start(owner, seconds, std::move(actions));
}

}  // namespace Terrace
