#include "apps/host/host_features.h"

#include <array>

namespace Terrace::Host {

namespace {
// Build order of the player: 0 is the start scene, 2 the face paint camera scene and 5
// the voting menu scene, none of which a club app opens directly.
constexpr std::array<HostFeature, 7> kFeatures{{
    {"penalty", 6, false, true},
    {"voting", 3, true, false},
    {"season", 4, true, false},
    {"portal", 7, false, false},
    {"facepaint", 1, false, false},
    {"gallery", 8, false, false},
    {"teams", 9, false, false},
}};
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
