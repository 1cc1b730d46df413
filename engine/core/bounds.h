// An axis-aligned box: a centre and half sizes, in whatever space its owner says (a
// mesh's local space, the world for a collider). A plain value; it owns nothing and
// knows nothing of meshes or physics.
#pragma once

#include "engine/core/math.h"

namespace Terrace {

struct Bounds {
  Vector3 center{0, 0, 0};
  Vector3 extents{0, 0, 0};  // half sizes
  Vector3 Min() const { return center - extents; }
  Vector3 Max() const { return center + extents; }
};

}  // namespace Terrace
