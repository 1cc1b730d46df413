// The game-over card's story, in the fan's language: why the game ended (no lives left,
// and how the last shot ended: saved, off the post, blocked, wide) and the fan's best
// score, the device's record or this run's best, whichever is higher, or a word instead
// when this game beat the device's record. Filled each time the panel shows, once the shot's ending is known.
// On the game-over panel; its labels and the game panel's ShotOutcome are the scene's.
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace Terrace {
class Text;
}

namespace Penalty {

class ShotOutcome;

class GameOverSummary final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::Text> reason, ending, best, record;
  Terrace::Weak<ShotOutcome> outcome;

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void Fill();
  bool pending_ = false;
};

}  // namespace Penalty
