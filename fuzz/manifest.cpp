// Fuzzes the bundle manifest ("name hash" lines). Properties: parsing never crashes and
// stays within its bounds; a parsed manifest names each bundle once, gives each its own
// hash, and reads back the same from its own text.
#include <cstdint>
#include <set>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Terrace;
  const auto text = Fuzz::Text(data, size);
  auto parsed = AssetBundleManifest::Parse(text);
  if (!parsed) {
    FUZZ_CHECK(!parsed.ErrorText().empty(), "a refused manifest without a reason");
    return 0;
  }
  const auto names = parsed.Value().GetAllAssetBundles();
  FUZZ_CHECK(names.size() <= AssetBundleManifest::kMaxLines, "more bundles than lines allowed");
  std::set<std::string> seen;
  for (const std::string& name : names) {
    FUZZ_CHECK(seen.insert(name).second, "a bundle named twice: " + name);
    FUZZ_CHECK(!name.empty(), "a bundle without a name");
  }
  const std::string again = parsed.Value().ToText();
  auto reread = AssetBundleManifest::Parse(again);
  FUZZ_CHECK(reread, reread ? std::string() : reread.ErrorText());
  FUZZ_CHECK(reread.Value().GetAllAssetBundles() == names, "the names changed on a second read");
  for (const std::string& name : names)
    FUZZ_CHECK(reread.Value().GetAssetBundleHash(name) == parsed.Value().GetAssetBundleHash(name), name);
  return 0;
}
