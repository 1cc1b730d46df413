// Clips the drawing and the hit tests of everything below it to its own rectangle (the
// screen-aligned bounds of it, as a scissor rectangle). The viewport of a scroll view.
// Nested masks intersect. A component that only marks its object; the canvas does the work.
#pragma once

#include "engine/core/component.h"

namespace Terrace {

class RectMask final : public Component {};

}  // namespace Terrace
