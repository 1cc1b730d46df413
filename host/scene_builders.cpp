/*
 * Registers scenes by walking the build order and looking each index up in the builder table, so
 * an entry outside that order is never registered.
 */
#include "host/scene_builders.h"

#include <string>

#include "engine/core/player.h"
#include "host/start_scene.h"

namespace Terrace {

void RegisterScenes(Player& player, std::span<const SceneBuilderEntry> builders) {
  for (const auto& scene : Build::kScenes) {
    SceneBuildFunction build = nullptr;
    // The scan doesn't stop at a match: of two entries with the same index, the later one wins.
    for (const auto& entry : builders)
      if (entry.buildIndex == scene.buildIndex) build = entry.build;
    if (build) {
      player.scenes().Register(scene.buildIndex, std::string(scene.name), build);
    } else {
      // Captures its own copy of the name, so the title doesn't depend on this loop.
      player.scenes().Register(scene.buildIndex, std::string(scene.name),
                               [title = std::string(scene.name)](Player& p) { BuildPlaceholderScene(p, title); });
    }
  }
}

}  // namespace Terrace
