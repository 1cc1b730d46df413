/*
 * Finds each service on the player or, when it is missing, creates a desktop form and registers
 * it, so that later calls return the same object.
 */
#include "facepaint/facepaint_services.h"

#include <filesystem>
#include <memory>

#include "engine/core/player.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/data_folder.h"
#include "platform/permissions.h"
#include "platform/settings.h"

namespace Facepaint {

using namespace Terrace;

PermissionService& PermissionsOf(Player& player) {
  if (auto* p = player.services().Find<PermissionService>()) return *p;
  const Settings* settings = player.services().Find<Settings>();
  auto made = settings ? std::make_shared<DesktopPermissions>(*settings) : std::make_shared<DesktopPermissions>("");
  return player.services().Provide<PermissionService>(made);
}

BundleCache& BundleCacheOf(Player& player) {
  if (auto* c = player.services().Find<BundleCache>()) return *c;
  auto data = DefaultDataFolder();
  // If no data folder can be found, the cache goes into the system's temporary folder, where
  // bundles may not last between runs.
  const std::string folder = data ? data.Value() + "/bundles"
                                  : (std::filesystem::temp_directory_path() / "terrace-bundles").string();
  return player.services().Provide<BundleCache>(std::make_shared<BundleCache>(folder));
}

}  // namespace Facepaint
