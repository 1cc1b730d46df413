// The share sheet's desktop form writes into the pictures folder without overwriting or
// leaving it; without a folder it fails with a reason. (No display here: nothing opens.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/share_sheet.h"
#include "tests/support/temp_dir.h"

using namespace Terrace;

namespace {
// Binary mode stops any translation of line ends, so the result can be compared byte for byte; a
// file that can't be opened reads as an empty string.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST(DesktopShareSheet, PicturesGoToThePicturesFolderUnderFreeNames) {
  Testing::TempDir home("terrace-share");
  const std::vector<uint8_t> bytes{0x89, 'P', 'N', 'G', 1, 2, 3};
  struct Case {
    Environment environment;
    std::string folder;
  };
  // The first case sets both variables and so shows XDG_PICTURES_DIR winning over HOME; with HOME
  // alone, its Pictures subfolder is expected.
  const Case cases[] = {
      {{{"XDG_PICTURES_DIR", (home / "Fotos").string()}, {"HOME", home.Path().string()}}, (home / "Fotos").string()},
      {{{"HOME", home.Path().string()}}, (home / "Pictures").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    DesktopShareSheet sheet(c.environment);
    // Sharing and saving draw on the same names, so order matters: the second call finds
    // penalty-score.png taken and gets penalty-score-2.png.
    auto first = sheet.SharePicture(bytes, "penalty-score.png");
    auto second = sheet.SaveToGallery(bytes, "penalty-score.png");
    auto sneaky = sheet.SaveToGallery(bytes, "../../outside.png");
    ASSERT_TRUE(first && second && sneaky) << first.ErrorText();
    EXPECT_EQ(first.Value(), c.folder + "/penalty-score.png");
    EXPECT_EQ(second.Value(), c.folder + "/penalty-score-2.png");
    // The comparison is textual: a path still holding "../.." would have a different parent and
    // fail.
    EXPECT_EQ(std::filesystem::path(sneaky.Value()).parent_path(), c.folder);
    EXPECT_EQ(Read(second.Value()), std::string(bytes.begin(), bytes.end()));
  }
  // With neither variable set, there is nothing to derive a folder from.
  DesktopShareSheet nowhere(Environment{});
  auto failed = nowhere.SharePicture(bytes, "a.png");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.ErrorText().find("pictures folder"), std::string::npos);
}
