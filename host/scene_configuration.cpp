/*
 * Counts a record's delay down, then requests its scene.
 */
#include "host/scene_configuration.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/player.h"

namespace Terrace {

void SceneConfiguration::DispatchSceneTo(Player& player) {
  // Zero still waits: 0.5 with frames of 0.25 loads on the fourth call, at -0.25.
  if (time >= 0) {
    time -= player.time().deltaTime;
    return;
  }
  Log::Info(fmt::format("Loading after...{}", time));
  player.scenes().LoadScene(scene_index);
}

}  // namespace Terrace
