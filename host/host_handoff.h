// The way back to the club's host app: read the player's current activity, create the
// host's dispatcher activity by its class name and call quitUnityActivity() on it. Each
// call site names its class. Off a device (no host attached) the call fails with one
// log line and the player goes on, as it would with a host that lacks the class.
#pragma once

#include <string_view>

namespace Terrace {

class Player;

void HostHandOff(Player& player, std::string_view dispatcherActivityClass);

// The other way out: the player goes to the background without quitting.
void MoveTaskToBack(Player& player);

}  // namespace Terrace
