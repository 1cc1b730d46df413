// The shot's sounds: the strike, the keeper's touch and the verdict mapped to the sound
// manager's effects (the crowd stays quiet in the tutorial). A component of the game
// scene; it listens while it lives.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

enum class Area;

namespace Penalty {

class SoundSystem final : public Terrace::Component {
 public:
  void OnShoot();
  void OnBallHitGK();
  void OnGoal(bool isGoal, Area area);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  Terrace::Subscription shoot_, hitGK_, verdict_;
};

}  // namespace Penalty
