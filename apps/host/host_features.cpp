#include "apps/host/host_features.h"

#include <array>

#include "host/build_order.h"

namespace Terrace::Host {

namespace {
// By the player's build order (host/build_order.h): 0 is the start scene, 2 the face
// paint camera scene and 5 the voting menu scene, none of which a club app opens directly.
constexpr std::array<HostFeature, 8> kFeatures{{
    {"penalty", Build::kPenaltyGame, false, true},
    {"voting", Build::kVotingMatch, true, false},
    {"season", Build::kVotingSeason, true, false},
    {"portal", Build::kPortal, false, false},
    {"facepaint", Build::kFacepaintStart, false, false},
    {"gallery", Build::kGallery, false, false},
    {"teams", Build::kFacepaintTeams, false, false},
    {"entry", Build::kUserEntry, false, false},
}};

// Each feature's scene_id is the one the build order gives its name.
constexpr bool EveryFeatureIsInTheBuild() {
  for (const HostFeature& f : kFeatures)
    if (Build::SceneIdOf(f.name) != f.sceneId) return false;
  return true;
}
static_assert(EveryFeatureIsInTheBuild(), "a host feature's scene_id differs from host/build_order.h");
}  // namespace

std::span<const HostFeature> HostFeatures() { return kFeatures; }

std::optional<HostFeature> FindHostFeature(std::string_view name) {
  for (const HostFeature& f : kFeatures)
    if (f.name == name) return f;
  return std::nullopt;
}

std::string HostFeatureNames() {
  std::string names;
  for (const HostFeature& f : kFeatures) {
    if (!names.empty()) names += '|';
    names += f.name;
  }
  return names;
}

}  // namespace Terrace::Host
