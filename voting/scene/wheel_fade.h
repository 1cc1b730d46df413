// Cards fade out as they turn away from a wheel's front: the front card and its two
// neighbours (30 degrees off) are whole, the next ones round, which the screen's edges and
// the view's cut would show only in part, are gone; a faded card takes no taps. A
// component on the wheel of twelve cards (slot k at 180 - 30 k degrees, the front at 180);
// it only sets the cards' group alpha.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas_group.h"

namespace MotmSubmodule {

class WheelEdgeFade final : public Terrace::Component {
 public:
  static constexpr float kWholeWithin = 34;  // degrees from the front
  static constexpr float kGoneBeyond = 52;
  Terrace::Weak<Terrace::GameObject> wheel;
  std::array<Terrace::Weak<Terrace::CanvasGroup>, 12> cards;

 protected:
  void LateUpdate() override {
    const Terrace::GameObject* w = wheel.Get();
    if (!w) return;
    const float angle = w->transform().LocalEulerAngles().z;
    for (size_t slot = 0; slot < cards.size(); ++slot) {
      Terrace::CanvasGroup* group = cards[slot].Get();
      if (!group) continue;
      const float off = std::abs(std::remainder(angle - 30.0f * static_cast<float>(slot), 360.0f));
      const float alpha = std::clamp((kGoneBeyond - off) / (kGoneBeyond - kWholeWithin), 0.0f, 1.0f);
      group->alpha = alpha;
      group->interactable = group->blocksRaycasts = alpha > 0.5f;
    }
  }
};

}  // namespace MotmSubmodule
