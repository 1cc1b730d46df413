#include "apps/player/build_scenes.h"

#include "engine/core/player.h"

namespace Terrace {

void RegisterBuildScenes(Player& player) {
  // The start scene holds nothing yet; the host dispatcher joins it with the host bridge.
  player.scenes().Register(0, "Start", [](Player& p) { p.CreateObject("Start"); });
}

}  // namespace Terrace
