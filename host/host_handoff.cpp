#include "host/host_handoff.h"

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/build_order.h"
#include "host/host_bridge_access.h"

namespace Terrace {

namespace {

// After a hand-off the host may show the player again with a new request. A device starts
// the player over from the start scene then, whose dispatcher handles the re-entry and
// opens the request; the feature left on screen would ignore it. One of these waits,
// across scene loads, for the player to be shown again and then loads the start scene.
class ReturnToStartScene final : public Component {
 protected:
  void OnApplicationPause(bool paused) override {
    if (paused) return;
    if (player().scenes().ActiveScene().buildIndex != Build::kStart) player().scenes().LoadScene(Build::kStart);
    player().Destroy(gameObject());
  }
};

}  // namespace

void HostHandOff(Player& player, std::string_view dispatcherActivityClass) {
  HostBridge& bridge = BridgeOf(player);
  // The current activity is read as on a device, though nothing uses it further.
  if (!bridge.GetStatic(kPlayerActivityClass, kCurrentActivityField)) return;
  auto activity = bridge.Construct(dispatcherActivityClass);
  if (!activity) return;
  const HostObjectRef* object = activity.Value().AsObject();
  if (!object || object->IsNull()) return;
  if (!bridge.Call(*object, "quitUnityActivity")) return;
  if (player.FindObjectOfType<ReturnToStartScene>()) return;
  GameObject& waiter = player.CreateObject("ReturnToStartScene");
  waiter.AddComponent<ReturnToStartScene>();
  player.DontDestroyOnLoad(waiter);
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
