// The platform services face paint reaches through the player: the permission service
// and the versioned bundle cache. The player (or a test) provides them; a player that
// did not gets the desktop forms here (every permission granted, the cache in the data
// folder), so the feature never runs without one.
#pragma once

namespace Terrace {
class BundleCache;
class PermissionService;
class Player;
}  // namespace Terrace

namespace Facepaint {

Terrace::PermissionService& PermissionsOf(Terrace::Player& player);
Terrace::BundleCache& BundleCacheOf(Terrace::Player& player);

}  // namespace Facepaint
