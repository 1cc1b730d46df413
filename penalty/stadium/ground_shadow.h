// A blob shadow: a soft dark quad lying on the ground under a target (the ball, the
// keeper's hips), following its x and z after every frame and physics step, fading and
// shrinking as the target rises. A component on the shadow's own object; it does not
// turn with the target, and owns nothing but its settings.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/render/material.h"

namespace Penalty {

class GroundShadow : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::GameObject> target;
  float height = 0.015f;        // metres above the ground
  float restHeight = 0.11f;     // the target's height when it rests on the ground, metres
  float fadeHeight = 3;         // metres above rest at which the shadow is gone
  float opacity = 0.55f;        // at rest
  std::shared_ptr<Terrace::Material> material;  // its "_Opacity" follows the height

  // Puts the shadow under the target now.
  void Follow();

 protected:
  void FixedUpdate() override { Follow(); }
  void LateUpdate() override { Follow(); }
};

// A shadow object under `parent` following `target`, `size` metres across.
GroundShadow& MakeGroundShadow(Terrace::GameObject& parent, Terrace::GameObject& target, float size,
                               float restHeight);

}  // namespace Penalty
