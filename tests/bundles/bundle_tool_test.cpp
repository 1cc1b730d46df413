// terrace-bundle: a team folder becomes <out>/Android/<bundle> per subfolder plus the
// manifest bundle whose hashes match the written files; names are lower-cased and kinds
// follow the extension; bad input is a message and a non-zero exit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "apps/bundle/bundle_tool.h"
#include "engine/render/image_codec.h"
#include "tests/support/temp_dir.h"

using namespace Terrace;
using namespace Terrace::Testing;

namespace {

// Reads in binary mode so that the bytes, and any hash made from them, match the file exactly. A
// file that cannot be opened gives an empty string.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BundleTool, BuildsATeamsBundlesAndAManifestThatMatchesThem) {
  TempDir dir("terrace-bundle-tool");
  Texture t(2, 2);
  t.Fill({1, 2, 3, 255});
  const auto png = EncodePng(t).Value();
  // The mixed-case path checks that the tool lower-cases names, while the folder under src gives
  // the bundle its name.
  dir.WriteFile("src/facepaintbundle/Assets/Images/UI/Mask_Button.png", std::string(png.begin(), png.end()));
  dir.WriteFile("src/facepaintbundle/assets/resources/file/hashtags.txt", "#one");
  dir.WriteFile("src/extra/assets/a.txt", "a");

  const std::string out = (dir / "out").string();
  ASSERT_EQ(BundleTool::Run({"team", (dir / "src").string(), out}), 0);

  auto manifestBundle = AssetBundle::Open(Slurp(dir / "out/Android/Android")).Value();
  auto manifest =
      AssetBundleManifest::Parse(manifestBundle->LoadAsset(kManifestAssetName, AssetType::Text)->text->text).Value();
  // The bundles are listed by name: extra comes first although its folder was written last.
  EXPECT_EQ(manifest.GetAllAssetBundles(), (std::vector<std::string>{"extra", "facepaintbundle"}));
  const std::string team = Slurp(dir / "out/Android/facepaintbundle");
  // The hash covers the bundle file's full bytes as written, so changing the file afterwards would
  // make the manifest wrong.
  EXPECT_EQ(manifest.GetAssetBundleHash("facepaintbundle"), Hash128::Of(team));

  auto bundle = AssetBundle::Open(team).Value();
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"assets/images/ui/mask_button.png", "assets/resources/file/hashtags.txt"}));
  EXPECT_EQ(bundle->KindOf("assets/images/ui/mask_button.png"), AssetKind::Image);
  EXPECT_EQ(bundle->KindOf("assets/resources/file/hashtags.txt"), AssetKind::Text);
}

TEST(BundleTool, BadCommandsAndMissingFoldersFail) {
  TempDir dir("terrace-bundle-tool");
  // Exit code 2 means the command line itself is wrong, such as no arguments or too few. Code 1
  // means a well-formed command that could not be carried out, such as a missing folder or a file
  // that is not a bundle.
  EXPECT_EQ(BundleTool::Run({}), 2);
  EXPECT_EQ(BundleTool::Run({"pack", "x"}), 2);
  EXPECT_EQ(BundleTool::Run({"pack", "x", (dir / "missing").string(), (dir / "x").string()}), 1);
  EXPECT_EQ(BundleTool::Run({"list", (dir / "missing").string()}), 1);
  dir.WriteFile("junk", "not a bundle");
  EXPECT_EQ(BundleTool::Run({"list", (dir / "junk").string()}), 1);
}

}  // namespace
