#include "apps/player/build_scenes.h"

#include <array>
#include <string>
#include <string_view>

#include "apps/gallery/gallery_scene.h"
#include "engine/core/player.h"
#include "facepaint/facepaint_scenes.h"
#include "host/build_order.h"
#include "host/start_scene.h"
#include "penalty/scene/penalty_scene.h"

namespace Terrace {

namespace {

// The scene builders of this build, by build index. A feature registers its scene here;
// a build index without a builder gets the placeholder.
using BuildFunction = void (*)(Player&);
struct SceneBuilderEntry {
  int buildIndex;
  BuildFunction build;
};
constexpr std::array kBuilders = {
    SceneBuilderEntry{Build::kStart, BuildStartScene},
    SceneBuilderEntry{Build::kFacepaintStart, Facepaint::BuildFacepaintStartScene},
    SceneBuilderEntry{Build::kFacepaintCamera, Facepaint::BuildFacepaintCameraScene},
    SceneBuilderEntry{Build::kPenaltyGame, Penalty::BuildPenaltyScene},
    SceneBuilderEntry{Build::kGallery, BuildGalleryScene},
    SceneBuilderEntry{Build::kFacepaintTeams, Facepaint::BuildFacepaintTeamsScene},
};

// What the placeholder of a feature scene calls it until the feature is built.
struct PlaceholderTitle {
  std::string_view sceneName;
  std::string_view title;
};
constexpr std::array kPlaceholderTitles = {
    PlaceholderTitle{"FacepaintStart", "Face paint"},
    PlaceholderTitle{"FacepaintCamera", "Face paint"},
    PlaceholderTitle{"VotingMatch", "Man of the match"},
    PlaceholderTitle{"VotingSeason", "Player of the season"},
    PlaceholderTitle{"VotingHub", "Match voting"},
    PlaceholderTitle{"PenaltyGame", "Penalty shoot-out"},
    PlaceholderTitle{"Portal", "AR portal"},
};

constexpr BuildFunction BuilderOf(int buildIndex) {
  for (const auto& entry : kBuilders)
    if (entry.buildIndex == buildIndex) return entry.build;
  return nullptr;
}

// Every builder stands at a build index of the build order.
constexpr bool EveryBuilderIsInTheBuild() {
  for (const auto& entry : kBuilders) {
    bool found = false;
    for (const auto& scene : Build::kScenes) found = found || scene.buildIndex == entry.buildIndex;
    if (!found) return false;
  }
  return true;
}
static_assert(EveryBuilderIsInTheBuild(), "a scene builder names a build index that host/build_order.h lacks");

std::string TitleOf(std::string_view sceneName) {
  for (const auto& entry : kPlaceholderTitles)
    if (entry.sceneName == sceneName) return std::string(entry.title);
  return std::string(sceneName);
}

}  // namespace

void RegisterBuildScenes(Player& player) {
  for (const auto& scene : Build::kScenes) {
    if (BuildFunction build = BuilderOf(scene.buildIndex)) {
      player.scenes().Register(scene.buildIndex, std::string(scene.name), build);
    } else {
      player.scenes().Register(scene.buildIndex, std::string(scene.name),
                               [title = TitleOf(scene.name)](Player& p) { BuildPlaceholderScene(p, title); });
    }
  }
}

}  // namespace Terrace
