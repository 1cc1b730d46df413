/*
 * Binds scene builder functions to build indices in one compile-time table and hands the whole
 * table to the player. Each entry carries its own index instead of taking it from its place in the
 * list. RegisterBuildScenes has to run before the player boots index 0.
 */
#include "apps/player/build_scenes.h"

#include <array>

#include "apps/gallery/gallery_scene.h"
#include "facepaint/facepaint_scenes.h"
#include "host/scene_builders.h"
#include "host/start_scene.h"
#include "penalty/scene/penalty_scene.h"
#include "portal/scene/portal_scene.h"
#include "voting/scene/voting_scene.h"

namespace Terrace {

namespace {

// The scene builders of this build, by build index. A feature registers its scene here;
// a build index without a builder gets the placeholder.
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
// The table is constexpr so this can run at compile time, before a wrong index could reach a
// player. Its size is deduced, so a new scene needs one row and no count.
static_assert(EveryBuilderIsInTheBuild(kBuilders), "a scene builder names a build index that host/build_order.h lacks");

}  // namespace

void RegisterBuildScenes(Player& player) { RegisterScenes(player, kBuilders); }

}  // namespace Terrace
