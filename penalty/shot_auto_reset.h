// The auto-reset of the shooting kit: resetAfter seconds (scaled, 1.5 s by default) after
// each verdict it prepares the next shot with GameLogic.Reset(shouldResetPositon, false),
// so a goal moves the ball and a miss with a life left retakes the same spot.
// A component of the game scene.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

enum class Area;

class ShotAutoReset final : public Terrace::Component {
 public:
  float resetAfter = 1.5f;  // seconds after the verdict

  void PrepareNextShot();

 protected:
  void Start() override;

 private:
  Terrace::Subscription verdict_;
};
