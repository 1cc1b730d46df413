// Vector text: "x,y,z" with decimal numbers (the portal's positions and scales).
#pragma once

#include <string_view>

#include "engine/core/math.h"

namespace Terrace::VaskUtility {

// The first three comma-separated numbers as x, y, z. A missing or unreadable piece
// reads as 0 and logs one line naming the text.
Vector3 GetVector3FromString(std::string_view vector);

}  // namespace Terrace::VaskUtility

namespace ARPortalSubmodule::VaskUtility {
using Terrace::VaskUtility::GetVector3FromString;
}  // namespace ARPortalSubmodule::VaskUtility
