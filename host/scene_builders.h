// A build's scene table: which builder makes the scene at each build index. Every scene
// of the build order (host/build_order.h) is registered; one that a build has no builder
// for gets the placeholder that offers the way back to the host. The desktop player and
// the browser's each keep their own table.
#pragma once

#include <span>

#include "host/build_order.h"

namespace Terrace {

class Player;

using SceneBuildFunction = void (*)(Player&);
struct SceneBuilderEntry {
  int buildIndex;
  SceneBuildFunction build;
};

// True when every builder stands at a build index of the build order (for a static_assert).
constexpr bool EveryBuilderIsInTheBuild(std::span<const SceneBuilderEntry> builders) {
  for (const auto& entry : builders) {
    bool found = false;
    for (const auto& scene : Build::kScenes) found = found || scene.buildIndex == entry.buildIndex;
    if (!found) return false;
  }
  return true;
}

void RegisterScenes(Player& player, std::span<const SceneBuilderEntry> builders);

}  // namespace Terrace
