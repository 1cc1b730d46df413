// The host bridge of a player: the one in its services, or a bridge that is not
// attached (every call fails with its one log line, as off a device).
#pragma once

#include "engine/core/player.h"
#include "platform/host_bridge/host_bridge.h"

namespace Terrace {

inline HostBridge& BridgeOf(Player& player) {
  if (HostBridge* bridge = player.services().Find<HostBridge>()) return *bridge;
  static NullHostBridge detached;  // stateless
  return detached;
}

// True when the features run "on Android": a host app is attached.
inline bool RunningOnAndroid(Player& player) { return BridgeOf(player).Attached(); }

}  // namespace Terrace
