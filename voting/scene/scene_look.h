// The voting scenes' look, shared by the scene builder and its two wheels: the club's style
// (ClubStyle(), the player's club look), the colours made from it and the wheels' radius.
#pragma once

#include "common/ui_kit/club_look.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/core/math.h"

namespace MotmSubmodule::Look {

using Terrace::ClubStyle;
inline const Terrace::Vector4 kWhite{1, 1, 1, 1};
// Text on the club's accent: its text-on-surface colour, a shade darker.
inline Terrace::Vector4 Ink() { return {Terrace::Vector3(ClubStyle().textOnSurface) * 0.65f, 1}; }
// Reference pixels from a wheel's centre to its cards.
inline constexpr float kWheelRadius = 1000;

}  // namespace MotmSubmodule::Look
