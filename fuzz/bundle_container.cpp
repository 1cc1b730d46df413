// Fuzzes the asset bundle's container: the input is the whole bundle (a zip). Properties:
// opening never crashes; an opened bundle lists each asset once, by a safe lower-case
// path within the entry bound; every listed asset loads (or says why), as its kind and
// in any letter case; decoded pictures stay within the pixel bound and the bundle's
// picture budget, and give their bytes back when they go.
#include <cstdint>
#include <set>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Terrace::Fuzz::SilenceLog();
  using namespace Terrace;
  AssetBundleLimits limits;
  limits.maxPicturePixels = 512 * 512;
  limits.maxPictureBytes = 3 * 256 * 256 * 4;
  auto opened = AssetBundle::Open(std::string(Fuzz::Text(data, size)), limits);
  if (!opened) {
    FUZZ_CHECK(!opened.ErrorText().empty(), "a refused bundle without a reason");
    return 0;
  }
  auto bundle = opened.Value();
  const auto& names = bundle->GetAllAssetNames();
  FUZZ_CHECK(names.size() <= AssetBundleLimits::kMaxEntries, "more assets than the bound");
  std::set<std::string> seen;
  std::vector<std::shared_ptr<Texture>> kept;
  for (const std::string& name : names) {
    FUZZ_CHECK(seen.insert(name).second, name);
    FUZZ_CHECK(IsSafeEntryName(name) && name == LowerAscii(name), name);
    FUZZ_CHECK(bundle->Contains(name), name);
    const auto kind = bundle->KindOf(name);
    FUZZ_CHECK(kind.has_value(), name);
    std::string upper = name;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    FUZZ_CHECK(bundle->Contains(upper), "letter case matters: " + name);
    if (kind == AssetKind::Text) {
      auto r = bundle->LoadAsset(name, AssetType::Text);
      FUZZ_CHECK(r->text || !r->error.empty(), "a text that neither loads nor says why: " + name);
      FUZZ_CHECK(!bundle->LoadAsset(name, AssetType::Sprite)->Found(), "a text loaded as a sprite");
    } else {
      auto r = bundle->LoadAsset(name, AssetType::Texture);
      FUZZ_CHECK(r->texture || !r->error.empty(), "a picture that neither loads nor says why: " + name);
      if (r->texture) {
        const uint64_t pixels = uint64_t(r->texture->Width()) * uint64_t(r->texture->Height());
        FUZZ_CHECK(pixels <= limits.maxPicturePixels, "a picture past the pixel bound");
        kept.push_back(r->texture);
      }
    }
    FUZZ_CHECK(bundle->PictureBytesInUse() <= limits.maxPictureBytes, "pictures past the bundle's budget");
  }
  kept.clear();
  FUZZ_CHECK(bundle->PictureBytesInUse() == 0, "pictures let go kept their budget");
  return 0;
}
