// The shooting kit's auto-reset: resetAfter seconds (scaled, 1.5 s by default) after each
// verdict it announces that the next shot is due (EventNextShotDue()); the game prepares it,
// moving the ball after a goal and keeping the spot for a miss with a life left.
// A component of the kit; it holds nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/player_state.h"

enum class Area;

class ShotAutoReset final : public Terrace::Component {
 public:
  // Class-wide: the time after a verdict has passed and the next shot is to be prepared.
  static Terrace::Event<>& EventNextShotDue() { return Terrace::PlayerLocal<struct EventNextShotDueKey, Terrace::Event<>>(); }

  float resetAfter = 1.5f;  // seconds after the verdict

  void PrepareNextShot();

 protected:
  void Start() override;

 private:
  Terrace::Subscription verdict_;
};
