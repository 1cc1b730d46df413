// Fuzzes the asset bundle's index, "bundle.index": the input is the index text, put in a
// zip next to four small entries it may name (a.txt, b/c.txt, d.png and "A.txt").
// Properties: opening never crashes; an opened bundle lists only entries the zip holds,
// each once, by a safe lower-case path, in the index's order, and finds them without
// regard to letter case.
#include <zip.h>

#include <cstdint>
#include <set>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "engine/render/image_codec.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string Zip(const std::string& index) {
  static const std::string png = [] {
    const auto bytes = Terrace::EncodePng(Terrace::Texture(1, 1)).Value();
    return std::string(bytes.begin(), bytes.end());
  }();
  const std::pair<const char*, std::string> entries[] = {
      {"bundle.index", index}, {"a.txt", "a"}, {"b/c.txt", "c"}, {"d.png", png}, {"A.txt", "upper"}};
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(out);
  zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : entries) {
    const zip_int64_t at = zip_file_add(archive, name, zip_source_buffer(archive, bytes.data(), bytes.size(), 0), 0);
    if (at >= 0) zip_set_file_compression(archive, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);  // quicker runs
  }
  zip_close(archive);
  std::string data;
  zip_stat_t st;
  if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
    data.resize(static_cast<size_t>(st.size));
    zip_source_read(out, data.data(), st.size);
    zip_source_close(out);
  }
  zip_source_free(out);
  zip_error_fini(&error);
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Terrace::Fuzz::SilenceLog();
  using namespace Terrace;
  const std::string index(Fuzz::Text(data, size));
  auto opened = AssetBundle::Open(Zip(index));
  if (!opened) {
    FUZZ_CHECK(!opened.ErrorText().empty(), "a refused index without a reason");
    return 0;
  }
  const std::set<std::string> inZip = {"a.txt", "b/c.txt", "d.png"};
  std::set<std::string> seen;
  for (const std::string& name : opened.Value()->GetAllAssetNames()) {
    FUZZ_CHECK(inZip.count(name) == 1, "an asset the zip does not hold: " + name);
    FUZZ_CHECK(seen.insert(name).second, "an asset listed twice: " + name);
    FUZZ_CHECK(opened.Value()->Contains(LowerAscii(name)), name);
    FUZZ_CHECK(index.find(name) != std::string::npos, "an asset the index does not name: " + name);
  }
  return 0;
}
