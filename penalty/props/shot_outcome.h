// How a shot ended, shown so that each ending reads at a glance: a miss gets a caption by
// what stopped it ("¡PARADA!" when the keeper touched the ball, "¡AL PALO!" off the post
// or the crossbar, "BLOQUEADO" by a defender, "FUERA" otherwise), beside the game's own
// miss message; a goal shakes the net. The sounds of those contacts come from the sound
// system. One per scene, on the game panel's caption; the net and caption are the scene's.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

enum class Area;

namespace Terrace {
class Text;
}

namespace Penalty {

enum class ShotEnding { Goal, Saved, Post, Blocked, Wide };

// The caption of an ending ("" for a goal: the goal has its own message and effects).
const char* ShotEndingCaption(ShotEnding ending);

class ShotOutcome final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::Text> caption;
  Terrace::Weak<Terrace::GameObject> net;  // shaken on a goal
  float showFor = 1.4f;                     // s the caption stays
  float rippleFor = 0.7f;                   // s the net shakes

  ShotEnding LastEnding() const { return last_; }

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;  // the panel hides: the caption and the net's shake end
  void OnDestroy() override;

 private:
  void Clear();
  void OnVerdict(bool isGoal, Area area);
  Terrace::Subscription shoot_, contact_, keeper_, wall_, verdict_;
  bool keeperTouched_ = false, postTouched_ = false, defenderTouched_ = false;
  ShotEnding last_ = ShotEnding::Wide;
  float captionLeft_ = 0, rippleLeft_ = 0;
  Terrace::Vector3 netScale_{1, 1, 1};
};

}  // namespace Penalty
