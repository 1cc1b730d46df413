/*
 * Turns the object towards its target in LateUpdate, and leaves it alone without a target.
 */
#include "penalty/kit/smooth_look_at.h"

#include <algorithm>

#include "engine/core/player.h"
#include "engine/core/transform.h"

void SmoothLookAt::LateUpdate() {
  Terrace::GameObject* aim = target.Get();
  if (!aim || !_myTransform) return;
  const Terrace::Vector3 to = aim->transform().Position() - _myTransform->Position();
  if (glm::length(to) < 1e-5f) return;
  const Terrace::Quaternion look = Terrace::Math::LookRotation(to);
  if (smooth) {
    // Capped at 1 so a long frame cannot overshoot: damping 6 gives 0.3 after 0.05 s and 1 after
    // 0.2 s.
    const float k = std::min(1.0f, time().deltaTime * damping);
    _myTransform->SetRotation(glm::slerp(_myTransform->Rotation(), look, k));
  } else {
    _myTransform->SetRotation(look);
  }
}
