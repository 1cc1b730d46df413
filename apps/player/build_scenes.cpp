#include "apps/player/build_scenes.h"

#include <string>

#include "apps/gallery/gallery_scene.h"
#include "engine/core/player.h"
#include "host/build_order.h"
#include "host/start_scene.h"
#include "penalty/scene/penalty_scene.h"

namespace Terrace {

namespace {

// What the placeholder of a feature scene calls it until the feature is built.
std::string TitleOf(std::string_view sceneName) {
  if (sceneName == "FacepaintStart" || sceneName == "FacepaintCamera") return "Face paint";
  if (sceneName == "VotingMatch") return "Man of the match";
  if (sceneName == "VotingSeason") return "Player of the season";
  if (sceneName == "VotingHub") return "Match voting";
  if (sceneName == "PenaltyGame") return "Penalty shoot-out";
  if (sceneName == "Portal") return "AR portal";
  return std::string(sceneName);
}

}  // namespace

void RegisterBuildScenes(Player& player) {
  for (const auto& scene : Build::kScenes) {
    const std::string name(scene.name);
    if (scene.buildIndex == Build::kStart) {
      player.scenes().Register(scene.buildIndex, name, BuildStartScene);
    } else if (scene.buildIndex == Build::kGallery) {
      player.scenes().Register(scene.buildIndex, name, BuildGalleryScene);
    } else if (scene.buildIndex == Build::kPenaltyGame) {
      player.scenes().Register(scene.buildIndex, name, Penalty::BuildPenaltyScene);
    } else {
      player.scenes().Register(scene.buildIndex, name,
                               [title = TitleOf(scene.name)](Player& p) { BuildPlaceholderScene(p, title); });
    }
  }
}

}  // namespace Terrace
