/*
 * Checks that the data folder and the device description follow from an environment handed in as a
 * value, so each table row can pair its own variables with the expected result. Folder creation
 * runs on a real disk, under a temporary root. The screen size and platform name are plain
 * settings read back from the device.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/data_folder.h"
#include "platform/device.h"
#include "tests/platform/temp_folder.h"

namespace Terrace {
namespace {

TEST(DefaultDataFolder, PrefersAnAbsoluteXdgDataHomeThenHome) {
  struct Case {
    Environment environment;
    std::string folder;  // "" for an error
  };
  // An empty or relative XDG_DATA_HOME counts as unset and falls through to HOME; with neither
  // variable the call must fail.
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/fan"}}, "/data/terrace"},
      {{{"HOME", "/home/fan"}}, "/home/fan/.local/share/terrace"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/fan"}}, "/home/fan/.local/share/terrace"},
      {{{"XDG_DATA_HOME", "relative/dir"}, {"HOME", "/home/fan"}}, "/home/fan/.local/share/terrace"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    auto folder = DefaultDataFolder(c.environment);
    EXPECT_EQ(folder.Ok(), !c.folder.empty());
    // The error row has no value to read, so Value() is reached only on success.
    if (folder) {
      EXPECT_EQ(folder.Value(), c.folder);
    }
  }
}

TEST(EnsureFolder, CreatesNestedFoldersPrivatelyAndRefusesAFileInTheWay) {
  Testing::TempFolder root;
  std::string nested = root / "a/b/c";
  ASSERT_TRUE(EnsureFolder(nested));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  struct stat info {};
  ::stat(nested.c_str(), &info);
  // The mask 0077 keeps the group and other bits: mode 0700 leaves 0, while 0755 would leave 055.
  EXPECT_EQ(info.st_mode & 0077, 0u) << "only the owner may look inside";
  EXPECT_TRUE(EnsureFolder(nested)) << "an existing folder is fine";

  std::ofstream(root / "file") << "x";
  auto blocked = EnsureFolder(root / "file/sub");
  EXPECT_FALSE(blocked);
  EXPECT_NE(blocked.ErrorText().find("not a folder"), std::string::npos) << blocked.ErrorText();
  EXPECT_FALSE(EnsureFolder(""));
}

TEST(DesktopDevice, TakesTheLocaleFromTheFirstSetVariable) {
  struct Case {
    Environment environment;
    std::string locale;
  };
  // The first non-empty variable decides, even when it names no real locale: LC_ALL=POSIX gives
  // en_US although LANG says es_ES.
  const Case cases[] = {
      {{{"LANG", "es_ES.UTF-8"}}, "es_ES"},
      {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "es_ES"}}, "fr_FR"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}, {"LANG", "es_ES"}}, "de_DE"},
      {{{"LANG", "ca_ES.UTF-8@valencia"}}, "ca_ES"},
      {{{"LANG", "sr_RS@latin"}}, "sr_RS"},
      {{{"LANG", "pt-br"}}, "pt_BR"},
      {{{"LANG", "de"}}, "de"},
      {{{"LANG", "C"}}, "en_US"},
      {{{"LANG", "C.UTF-8"}}, "en_US"},
      {{{"LC_ALL", "POSIX"}, {"LANG", "es_ES"}}, "en_US"},
      {{}, "en_US"},
  };
  for (const auto& c : cases) {
    DesktopDevice device(c.environment);
    EXPECT_EQ(device.Locale(), c.locale);
  }
}

TEST(DesktopDevice, ReportsTheSizeAndPlatformItWasGiven) {
  DesktopDevice device(Environment{});
  EXPECT_EQ(device.PlatformName(), "Linux");
  device.SetScreenSize(720, 1280);
  device.SetPlatformName("Android");
  EXPECT_EQ(device.ScreenWidth(), 720);
  EXPECT_EQ(device.ScreenHeight(), 1280);
  EXPECT_EQ(device.PlatformName(), "Android");
}

}  // namespace
}  // namespace Terrace
