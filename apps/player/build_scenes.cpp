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
#include "portal/scene/portal_scene.h"
#include "voting/scene/voting_scene.h"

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
    SceneBuilderEntry{Build::kVotingMatch, MotmSubmodule::BuildVotingMatchScene},
    SceneBuilderEntry{Build::kVotingSeason, MotmSubmodule::BuildVotingSeasonScene},
    SceneBuilderEntry{Build::kVotingHub, MotmSubmodule::BuildVotingHubScene},
    SceneBuilderEntry{Build::kUserEntry, MotmSubmodule::BuildUserEntryScene},
    SceneBuilderEntry{Build::kPenaltyGame, Penalty::BuildPenaltyScene},
    SceneBuilderEntry{Build::kPortal, ARPortalSubmodule::BuildPortalScene},
    SceneBuilderEntry{Build::kGallery, BuildGalleryScene},
    SceneBuilderEntry{Build::kFacepaintTeams, Facepaint::BuildFacepaintTeamsScene},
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

}  // namespace

void RegisterBuildScenes(Player& player) {
  for (const auto& scene : Build::kScenes) {
    if (BuildFunction build = BuilderOf(scene.buildIndex)) {
      player.scenes().Register(scene.buildIndex, std::string(scene.name), build);
    } else {
      player.scenes().Register(scene.buildIndex, std::string(scene.name),
                               [title = std::string(scene.name)](Player& p) { BuildPlaceholderScene(p, title); });
    }
  }
}

}  // namespace Terrace
