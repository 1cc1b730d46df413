// The voting scenes' look, shared by the scene builder and its two wheels: the club style,
// the plain colours and the wheels' radius. Values only.
#pragma once

#include "common/ui_kit/ui_builder.h"
#include "engine/core/math.h"

namespace MotmSubmodule::Look {

inline const Terrace::UiStyle kStyle;
inline const Terrace::Vector4 kWhite{1, 1, 1, 1};
inline const Terrace::Vector4 kInk{0.05f, 0.08f, 0.10f, 1};
// Reference pixels from a wheel's centre to its cards.
inline constexpr float kWheelRadius = 1000;

}  // namespace MotmSubmodule::Look
