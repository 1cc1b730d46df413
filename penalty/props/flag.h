// Flag: a corner flag that waves. When it starts, its object turns about its own vertical
// axis by half a turn (180 degrees) over 1.2 s at a constant rate, then back, without end
// (a tween of the player's Tweens service, owned by this component).
#pragma once

#include "engine/anim/tween.h"
#include "engine/core/component.h"

class Flag final : public Terrace::Component {
 public:
  static constexpr float kTurnDegrees = 180;
  static constexpr float kTurnSeconds = 1.2f;

 protected:
  void Start() override;

 private:
  Terrace::Tween wave_;
};
