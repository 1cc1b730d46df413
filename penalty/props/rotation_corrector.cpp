/*
 * Reapplies the stored rotation every late step, so assigning a new one re-aims the object.
 */
#include "penalty/props/rotation_corrector.h"

#include "engine/core/transform.h"

namespace DrovsShooter {

void RotationCorrector::Awake() { rotation = transform().Rotation(); }

void RotationCorrector::LateUpdate() { transform().SetRotation(rotation); }

}  // namespace DrovsShooter
