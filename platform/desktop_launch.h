// Handing a file or a web address to the desktop: xdg-open started without a shell (the
// address is one argument and cannot change the command) and reaped off the frame loop.
// Only the desktop forms of the platform services use it; it never blocks.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/result.h"
#include "platform/environment.h"

namespace Terrace {

// True when the environment names a display ($DISPLAY or $WAYLAND_DISPLAY).
bool HasDesktopDisplay(const Environment& environment);

// Starts `xdg-open target`; an error when it cannot be started.
Status OpenOnDesktop(const std::string& target);

}  // namespace Terrace
