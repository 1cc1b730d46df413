// The browser's build: the start scene, match voting and the penalty game; the AR
// features and the gallery get the placeholder that leads back to the host.
#include <array>

#include "apps/player/build_scenes.h"
#include "host/scene_builders.h"
#include "host/start_scene.h"
#include "penalty/scene/penalty_scene.h"
#include "voting/scene/voting_scene.h"

namespace Terrace {

namespace {

constexpr std::array kBuilders = {
    SceneBuilderEntry{Build::kStart, BuildStartScene},
    SceneBuilderEntry{Build::kVotingMatch, MotmSubmodule::BuildVotingMatchScene},
    SceneBuilderEntry{Build::kVotingSeason, MotmSubmodule::BuildVotingSeasonScene},
    SceneBuilderEntry{Build::kVotingHub, MotmSubmodule::BuildVotingHubScene},
    SceneBuilderEntry{Build::kUserEntry, MotmSubmodule::BuildUserEntryScene},
    SceneBuilderEntry{Build::kPenaltyGame, Penalty::BuildPenaltyScene},
};
static_assert(EveryBuilderIsInTheBuild(kBuilders), "a scene builder names a build index that host/build_order.h lacks");

}  // namespace

void RegisterBuildScenes(Player& player) { RegisterScenes(player, kBuilders); }

}  // namespace Terrace
