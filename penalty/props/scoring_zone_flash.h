// Makes the goal's scoring moments visible: on a goal into a top corner the corner zone
// the ball went into lights up (its look is a child of the judge's zone object), and the
// judge's success marker, placed where the ball went in, pulses; both go out after
// `showFor` seconds. A zone that was already showing (the tutorial's hint) stays on.
// One per scene, on the goal judge's object; the looks themselves are the scene's.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

enum class Area;

namespace Penalty {

class ScoringZoneFlash final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::GameObject> cornerLeft, cornerRight;  // the judge's corner zones
  Terrace::Weak<Terrace::GameObject> icon;                     // the judge's success marker
  float showFor = 1.4f;   // s
  float pulseSize = 0.6f;  // m, the marker's size at rest

  // Whether a zone is lit by this component now.
  bool Flashing() const { return lit_.Get() != nullptr; }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnVerdict(bool isGoal, Area area);
  Terrace::Subscription verdict_;
  Terrace::Weak<Terrace::GameObject> lit_;  // the zone this component switched on
  float left_ = 0;                          // s until the flash ends
};

}  // namespace Penalty
