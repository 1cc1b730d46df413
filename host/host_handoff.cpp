#include "host/host_handoff.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/host_bridge_access.h"

namespace Terrace {

void HostHandOff(Player& player, std::string_view dispatcherActivityClass) {
  HostBridge& bridge = BridgeOf(player);
  // The current activity is read as on a device, though nothing uses it further.
  if (!bridge.GetStatic(kPlayerActivityClass, kCurrentActivityField)) return;
  auto activity = bridge.Construct(dispatcherActivityClass);
  if (!activity) return;
  const HostObjectRef* object = activity.Value().AsObject();
  if (!object || object->IsNull()) return;
  (void)bridge.Call(*object, "quitUnityActivity");
}

void MoveTaskToBack(Player& player) {
  HostBridge& bridge = BridgeOf(player);
  auto activity = bridge.GetStatic(kPlayerActivityClass, kCurrentActivityField);
  if (!activity) return;
  const HostObjectRef* object = activity.Value().AsObject();
  if (!object || object->IsNull()) {
    Log::Warning("moveTaskToBack: the host has no current activity");
    return;
  }
  (void)bridge.Call(*object, "moveTaskToBack", {HostValue(true)});
}

}  // namespace Terrace
