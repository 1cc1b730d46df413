// The features a club app can open in the player, and the `scene_id` it writes for
// each: the build order of the player's scenes (scene_id equals the build index). This
// is the one table of it in the host stand-in. Plain data.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Terrace::Host {

struct HostFeature {
  std::string_view name;  // as typed after `terrace-host open`
  int sceneId;            // the build index of the feature's first scene
  bool votingIdentity;    // the feature also reads the user as `email` / `username`
  bool ssoTicket;         // the feature needs a single-sign-on ticket
};

std::span<const HostFeature> HostFeatures();
std::optional<HostFeature> FindHostFeature(std::string_view name);
std::string HostFeatureNames();  // "penalty|voting|..." for the usage text

}  // namespace Terrace::Host
