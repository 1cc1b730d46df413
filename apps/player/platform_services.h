// The platform services terrace-player gives its scenes, in player.services(): settings,
// preferences (polled each frame, saved at frame end), save files, HTTP, the device, the
// host bridge with its notices, the browser and the share sheet (the host app's while one
// is attached, else the desktop's), the clipboard (the desktop's in a window, the player's
// own when headless). Not the renderer, audio or input: RunPlayer sets those.
// The hooks it adds are kept in `hooks`, which must outlive the player's frames.
#pragma once

#include <vector>

#include "apps/player/player_options.h"
#include "engine/core/event.h"
#include "engine/core/player.h"
#include "engine/core/result.h"
#include "platform/environment.h"

namespace Terrace {

// An error when the settings, the data folder or HTTP cannot be set up.
Status InstallPlatformServices(Player& player, const PlayerOptions& options, const Environment& environment,
                               std::vector<Subscription>& hooks);

}  // namespace Terrace
