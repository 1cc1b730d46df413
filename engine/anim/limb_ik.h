// Two-bone limb reach: turns an upper bone (shoulder, hip) and a middle bone (elbow,
// knee) so that the end (hand, foot) lands on a target, bending in the limb's current
// plane (or towards a hint point). Out of reach, the limb points straight at the target,
// fully stretched. Pure transform maths on world positions; bone lengths never change.
// The Animator runs it for its limb goals; anything else may call it too.
#pragma once

#include <optional>

#include "engine/core/math.h"

namespace Terrace {

class Transform;

struct TwoBoneIKResult {
  bool solved = false;   // false: degenerate chain or target, nothing turned
  bool reached = false;  // the target lies within the limb's reach
};

// Turns `upper` and `middle` (world rotations) so that `end` reaches `target`. `middle`
// must be below `upper` and `end` below `middle` in the hierarchy. With a hint, the
// middle joint ends on the hint's side of the upper-to-target line.
TwoBoneIKResult SolveTwoBoneIK(Transform& upper, Transform& middle, const Transform& end, const Vector3& target,
                               std::optional<Vector3> hint = std::nullopt);

}  // namespace Terrace
