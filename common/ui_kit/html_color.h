// HTML colours as documents write them ("#0B4F57", "#0b4f5780", "#F00", "#F008", "teal"),
// read into straight RGBA 0..1. A pure function; it does not know any feature's document.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/math.h"

namespace Terrace {

// #RRGGBB, #RRGGBBAA, #RGB, #RGBA or a colour name (any case); nothing for other text.
std::optional<Vector4> ParseHtmlColor(std::string_view text);

}  // namespace Terrace
