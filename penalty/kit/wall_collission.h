// A defender of the free-kick wall that reports the ball hitting it: on contact with an
// object tagged "Ball" it raises the class-wide EventBallHit (the game plays the thud).
// A component on each defender of the pool; it holds nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/player_state.h"

class WallCollission : public Terrace::Component {
 public:
  static Terrace::Event<>& EventBallHit() { return Terrace::PlayerLocal<struct EventBallHitKey, Terrace::Event<>>(); }

 protected:
  void OnCollisionEnter(const Terrace::Collision& collision) override;
};
