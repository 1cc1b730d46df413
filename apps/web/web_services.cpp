// The platform services of the player in a browser, beside the desktop's
// (apps/player/platform_services.cpp): the browser's fetch for HTTP, the stored folder
// (IndexedDB) for preferences and save files, the page around the player as the host app,
// links in a new tab and pictures through the Web Share API or a download.
#include <memory>
#include <string>

#include "apps/player/platform_services.h"
#include "engine/core/log.h"
#include "platform/ar_session.h"
#include "platform/clipboard.h"
#include "platform/data_folder.h"
#include "platform/device.h"
#include "platform/host_bridge/host_services.h"
#include "platform/host_bridge/web_host_bridge.h"
#include "platform/http/fetch_http_client.h"
#include "platform/permissions.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "platform/web/web_page.h"

namespace Terrace {

Status InstallPlatformServices(Player& player, const PlayerOptions& o, const Environment& environment,
                               std::vector<Subscription>& hooks) {
  auto settings = LoadSettings(std::nullopt, environment);
  if (!settings) return Error{settings.ErrorText()};
  player.services().Provide<Settings>(std::make_shared<Settings>(std::move(settings).Value()));

  // The stored folder was loaded from IndexedDB before the player started (main.cpp).
  const std::string data = o.dataDir;
  if (auto made = EnsureFolder(data); !made) return made;
  auto prefs = std::make_shared<FilePreferenceStore>(data + "/prefs");
  player.services().Provide<PreferenceStore>(prefs);
  hooks.push_back(player.AddHook(FramePhase::FrameStart, [prefs] { prefs->Poll(); }));
  hooks.push_back(player.AddHook(FramePhase::FrameEnd, [prefs] {
    if (!prefs->Dirty()) return;
    if (auto saved = prefs->SaveIfDirty(); !saved) {
      Log::Error("cannot save the preferences: " + saved.ErrorText());
      return;
    }
    StoreFolder();
  }));
  // Each change to the save files is written back to IndexedDB.
  auto files = std::make_shared<FileSaveFileStore>(data + "/files");
  files->afterChange = [] { StoreFolder(); };
  player.services().Provide<SaveFileStore>(files);
  player.services().Provide<PermissionService>(std::make_shared<DesktopPermissions>(player.services().Get<Settings>()));
  InstallHttpClient(player, std::make_shared<FetchHttpClient>());

  auto device = std::make_shared<DesktopDevice>(environment);
  device->SetScreenSize(o.width, o.height);
  player.services().Provide<Device>(device);

  auto bridge = std::make_shared<WebHostBridge>();
  if (bridge->Attached()) device->SetPlatformName("Android");
  player.services().Provide<HostBridge>(bridge);
  auto share = std::make_shared<WebShareSheet>();
  if (bridge->Attached()) {
    player.services().Provide<BrowserService>(std::make_shared<HostBrowser>(bridge));
    player.services().Provide<ShareSheet>(std::make_shared<HostShareSheet>(bridge, share));
  } else {
    player.services().Provide<BrowserService>(std::make_shared<WebBrowser>());
    player.services().Provide<ShareSheet>(share);
  }
  player.services().Provide<Clipboard>(std::make_shared<MemoryClipboard>());
  InstallArSession(player, std::make_shared<DesktopArSession>());
  hooks.push_back(FollowHostNotices(player, bridge));
  return {};
}

}  // namespace Terrace
