// The shipped player's platform services, as terrace-player installs them: without a host
// app the desktop's browser and share sheet (pictures into $XDG_PICTURES_DIR); with the
// host stand-in attached the host's, which save the picture there too and ask the host to
// share it and to open pages. The features reach them only through player.services().
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/player/platform_services.h"
#include "platform/browser.h"
#include "platform/device.h"
#include "platform/host_bridge/host_bridge.h"
#include "platform/host_bridge/host_services.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "platform/share_sheet.h"
#include "tests/host_bridge/served_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_player.h"

namespace Terrace::Testing {
namespace {

const uint8_t kPicture[] = {0x89, 'P', 'N', 'G', 1, 2, 3};

class PlayerServices : public testing::Test {
 protected:
  TempDir folder{"terrace-player-services"};
  TestPlayer t;
  std::vector<Subscription> hooks;

  Environment Env() const {
    // No display: the desktop forms never start xdg-open here.
    return {{"HOME", folder.Path().string()}, {"XDG_PICTURES_DIR", (folder.Path() / "Pictures").string()}};
  }
  PlayerOptions Options(std::string hostSocket = {}) const {
    PlayerOptions o;
    o.dataDir = (folder.Path() / "data").string();
    o.hostSocket = std::move(hostSocket);
    return o;
  }
};

TEST_F(PlayerServices, WithoutAHostTheDesktopsBrowserAndShareSheet) {
  ASSERT_TRUE(InstallPlatformServices(t.player(), Options(), Env(), hooks).Ok());
  auto& services = t.player().services();
  for (bool present : {services.Find<Settings>() != nullptr, services.Find<PreferenceStore>() != nullptr,
                       services.Find<SaveFileStore>() != nullptr, services.Find<Device>() != nullptr,
                       services.Find<HostBridge>() != nullptr})
    EXPECT_TRUE(present);
  EXPECT_FALSE(services.Get<HostBridge>().Attached());
  EXPECT_NE(dynamic_cast<DesktopBrowser*>(services.Find<BrowserService>()), nullptr);
  auto* sheet = dynamic_cast<DesktopShareSheet*>(services.Find<ShareSheet>());
  ASSERT_NE(sheet, nullptr);
  auto shared = sheet->SharePicture(kPicture, "penalty-score.png", "¡Mi récord!");
  ASSERT_TRUE(shared.Ok()) << shared.ErrorText();
  EXPECT_EQ(shared.Value(), (folder.Path() / "Pictures" / "penalty-score.png").string());
  EXPECT_EQ(std::filesystem::file_size(shared.Value()), sizeof kPicture);
  // A page that is not http or https is refused, not handed to the desktop.
  EXPECT_FALSE(services.Get<BrowserService>().OpenURL("file:///etc/passwd").Ok());
  EXPECT_TRUE(services.Get<Device>().PlatformName() != "Android");
}

TEST_F(PlayerServices, WithTheHostAttachedTheHostsBrowserAndShareSheet) {
  ServedHost host;
  ASSERT_TRUE(InstallPlatformServices(t.player(), Options(host.SocketPath()), Env(), hooks).Ok());
  auto& services = t.player().services();
  ASSERT_TRUE(services.Get<HostBridge>().Attached());
  EXPECT_EQ(services.Get<Device>().PlatformName(), "Android");
  ASSERT_NE(dynamic_cast<HostBrowser*>(services.Find<BrowserService>()), nullptr);
  ASSERT_NE(dynamic_cast<HostShareSheet*>(services.Find<ShareSheet>()), nullptr);

  ASSERT_TRUE(services.Get<BrowserService>().OpenURL("https://club.example/concurso").Ok());
  auto shared = services.Get<ShareSheet>().SharePicture(kPicture, "penalty-score.png", "¡Mi récord!");
  ASSERT_TRUE(shared.Ok()) << shared.ErrorText();
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Pictures" / "penalty-score.png"));
  bool opened = false, sharedLine = false;
  for (const std::string& line : host.Lines()) {
    opened = opened || (line.find("host: openURL on com.terrace.player.PlayerActivity") != std::string::npos &&
                        line.find("https://club.example/concurso") != std::string::npos);
    sharedLine = sharedLine || (line.find("host: sharePicture on com.terrace.player.PlayerActivity") != std::string::npos &&
                                line.find("penalty-score.png") != std::string::npos);
  }
  EXPECT_TRUE(opened);
  EXPECT_TRUE(sharedLine);
}

}  // namespace
}  // namespace Terrace::Testing
