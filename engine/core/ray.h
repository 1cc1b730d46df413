// A half-line in world space: an origin and a unit direction. Cameras make them from
// screen points; physics casts them. A plain value.
#pragma once

#include "engine/core/math.h"

namespace Terrace {

struct Ray {
  Vector3 origin{0, 0, 0};
  Vector3 direction{0, 0, 1};  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace Terrace
