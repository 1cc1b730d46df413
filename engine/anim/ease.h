// Easing curves for tweens: map the linear progress t in [0, 1] of a tween to the eased
// progress. Every curve is exactly 0 at t = 0 and exactly 1 at t = 1; the Back and
// Elastic curves overshoot in between. Plain functions; nothing here owns state.
#pragma once

#include <string_view>

namespace Terrace {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InExpo, OutExpo, InOutExpo,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce,
  OutElastic,
};

// The curve a tween uses unless it is given another: a gentle quadratic ease-out, which
// reads well for fades and UI moves of 0.25-0.5 s.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress of `t`, clamped to [0, 1] first.
float Evaluate(Ease ease, float t);

// "OutCubic" and so on; "" for a value out of range.
std::string_view EaseName(Ease ease);

}  // namespace Terrace
