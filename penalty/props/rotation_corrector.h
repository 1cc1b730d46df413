// DrovsShooter::RotationCorrector: keeps an object's orientation in the world while its
// parent turns (a label above a spinning figure). It stores the world rotation when it
// wakes and puts it back in its late step, after the frame's updates, tasks, tweens and
// animation passes, so rendering sees the stored orientation. A late step that turns the
// parent after this one shows from the next frame. A component.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace DrovsShooter {

class RotationCorrector final : public Terrace::Component {
 public:
  Terrace::Quaternion rotation{1, 0, 0, 0};  // world rotation to keep

 protected:
  void Awake() override;
  void LateUpdate() override;
};

}  // namespace DrovsShooter
