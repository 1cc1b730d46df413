#include "apps/player/platform_services.h"

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/video/video_module.h"
#include "platform/ar_session.h"
#include "platform/browser.h"
#include "platform/clipboard.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/data_folder.h"
#include "platform/device.h"
#include "platform/host_bridge/host_services.h"
#include "platform/host_bridge/socket_host_bridge.h"
#include "platform/http/curl_http_client.h"
#include "platform/permissions.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "platform/share_sheet.h"

namespace Terrace {

Status InstallPlatformServices(Player& player, const PlayerOptions& o, const Environment& environment,
                               std::vector<Subscription>& hooks) {
  // --settings FILE, else $TERRACE_SETTINGS; environment variables win over the file.
  std::vector<std::string> settingsArgs;
  if (!o.settingsPath.empty()) settingsArgs = {"--settings", o.settingsPath};
  auto settings = LoadSettingsFromArguments(settingsArgs, environment);
  if (!settings) return Error{settings.ErrorText()};
  player.services().Provide<Settings>(std::make_shared<Settings>(std::move(settings).Value()));

  std::string data = o.dataDir;
  if (data.empty()) {
    auto folder = DefaultDataFolder(environment);
    if (!folder) return Error{folder.ErrorText()};
    data = folder.Value();
  }
  if (auto made = EnsureFolder(data); !made) return made;
  const std::string prefsPath = o.prefsPath.empty() ? data + "/prefs" : o.prefsPath;
  auto prefs = std::make_shared<FilePreferenceStore>(prefsPath);
  player.services().Provide<PreferenceStore>(prefs);
  // A value the host writes is seen within one frame; ours reach the file at frame end.
  hooks.push_back(player.AddHook(FramePhase::FrameStart, [prefs] { prefs->Poll(); }));
  hooks.push_back(player.AddHook(FramePhase::FrameEnd, [prefs] {
    if (auto saved = prefs->SaveIfDirty(); !saved) Log::Error("cannot save the preferences: " + saved.ErrorText());
  }));
  player.services().Provide<SaveFileStore>(std::make_shared<FileSaveFileStore>(data + "/files"));
  player.services().Provide<BundleCache>(std::make_shared<BundleCache>(data + "/bundles"));
  player.services().Provide<PermissionService>(std::make_shared<DesktopPermissions>(player.services().Get<Settings>()));
  CurlHttpClientOptions http;
  http.extraCaFile = player.services().Get<Settings>().caFile;
  auto client = CurlHttpClient::Create(http);
  if (!client) return Error{"cannot set up HTTP: " + client.ErrorText()};
  InstallHttpClient(player, std::move(client).Value());

  auto device = std::make_shared<DesktopDevice>(environment);
  device->SetScreenSize(o.width, o.height);
  player.services().Provide<Device>(device);

  // The club's host app: while one is attached the features run "on Android".
  std::string socket = o.hostSocket.empty() ? EnvironmentValue(environment, "TERRACE_HOST_SOCKET") : o.hostSocket;
  std::shared_ptr<HostBridge> bridge = OpenHostBridge(socket);
  if (bridge->Attached()) device->SetPlatformName("Android");
  player.services().Provide<HostBridge>(bridge);
  // The browser and the share sheet: the host's while one is attached (it is the device
  // then), else the desktop's. Pictures always land in the user's pictures folder.
  auto gallery = std::make_shared<DesktopShareSheet>(environment);
  if (bridge->Attached()) {
    player.services().Provide<BrowserService>(std::make_shared<HostBrowser>(bridge));
    player.services().Provide<ShareSheet>(std::make_shared<HostShareSheet>(bridge, gallery));
  } else {
    player.services().Provide<BrowserService>(std::make_shared<DesktopBrowser>(environment));
    player.services().Provide<ShareSheet>(gallery);
  }
  // The clipboard: the desktop's in a window; headless (or where SDL's video cannot
  // start) one of the player's own, so a headless run never touches the user's.
  std::shared_ptr<Clipboard> clipboard;
  if (!o.headless) {
    if (auto sdl = SdlClipboard::Create()) clipboard = std::move(sdl).Value();
    else Log::Warning("the desktop's clipboard is out of reach, using the player's own: " + sdl.ErrorText());
  }
  if (!clipboard) clipboard = std::make_shared<MemoryClipboard>();
  player.services().Provide<Clipboard>(clipboard);
  // Videos (the portal's 360 world, hints and hotspots) decode on FFmpeg, loaded with the
  // first video (engine/video/video_module.h).
  player.services().Provide<VideoSourceFactory>(MakeVideoSourceFactory());
  // No phone camera here: the AR features look at the desktop's furnished room.
  InstallArSession(player, std::make_shared<DesktopArSession>());
  hooks.push_back(FollowHostNotices(player, bridge, [device] { device->SetPlatformName("Linux"); }));
  return {};
}

}  // namespace Terrace
