// The shot's sounds: the strike, the keeper's touch, a defender's thud and the verdict
// mapped to the sound manager's effects (the crowd stays quiet in the tutorial), and the
// ball's first knock on the woodwork and first touch of the net in each shot. A component
// of the game scene; it listens to the kit's events while it lives.
#pragma once

#include "engine/core/collision.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "penalty/penalty_parts.h"

enum class Area;

namespace Penalty {

class SoundSystem final : public Terrace::Component {
 public:
  PenaltyParts game;  // handed over by the scene builder

  void OnShoot();
  void OnBallHitGK();
  void OnGoal(bool isGoal, Area area);
  // A contact of the ball: a post or the crossbar ("Obstacle") plays Ball_Hit_Bar, the net
  // ("Net") Ball_Hit_Net, each once from one strike to the next.
  void OnBallContact(const Terrace::Collision& collision);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  bool InTutorial() const;
  Terrace::Subscription shoot_, hitGK_, verdict_, contact_, wall_;
  bool barHeard_ = false, netHeard_ = false;
};

}  // namespace Penalty
