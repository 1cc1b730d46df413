// Runs terrace-player: sets up the platform services, the build's scenes and the input
// script, then runs frames until the player quits or the frame or time limit is reached.
#pragma once

#include "apps/player/player_options.h"

namespace Terrace {

// Returns the process exit code: 0 after a normal quit or limit, 1 on a set-up error.
int RunPlayer(const PlayerOptions& options);

}  // namespace Terrace
