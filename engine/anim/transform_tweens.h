// Tweens of a Transform: move (world or local), rotate to Euler angles, scale. Each is
// owned by the transform's object (it ends when the object is destroyed); add the
// component that started it as a second owner with AddOwner(*this) where that matters.
// Needs the player's Tweens service (InstallTweens).
#pragma once

#include "engine/anim/tween.h"
#include "engine/core/math.h"

namespace Terrace {

class Transform;

// Shortest: the rotation takes the shorter way round (350° to 10° turns by +20°).
// Literal: the Euler angles are interpolated as numbers from the current ones (each in
// [0, 360)), so 0° to 720° spins twice; for wheels that coast by a set angle.
enum class RotateMode { Shortest, Literal };

Tween MoveTo(Transform& transform, const Vector3& world, float seconds);
Tween LocalMoveTo(Transform& transform, const Vector3& local, float seconds);
Tween RotateTo(Transform& transform, const Vector3& eulerDegrees, float seconds, RotateMode mode = RotateMode::Shortest);
Tween LocalRotateTo(Transform& transform, const Vector3& eulerDegrees, float seconds,
                    RotateMode mode = RotateMode::Shortest);
Tween ScaleTo(Transform& transform, const Vector3& localScale, float seconds);
Tween ScaleTo(Transform& transform, float uniformScale, float seconds);

}  // namespace Terrace
