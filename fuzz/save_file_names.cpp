// Fuzzes where save files live (names come from URLs and documents: headshot URLs,
// image keys). The input holds two names split at the first NUL byte, or is one name.
// Properties: a location never leaves the store's folder (no empty, "." or ".."
// segment, no '/' or NUL inside a segment, segments within NAME_MAX); it is the same
// every time; two different names never share a file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/save_file_store.h"

namespace {

void CheckSegment(std::string_view segment, std::string_view name) {
  const std::string shown(name);
  FUZZ_CHECK(!segment.empty(), "an empty path segment for " + shown);
  FUZZ_CHECK(segment != "." && segment != "..", "a '.' or '..' segment for " + shown);
  FUZZ_CHECK(segment.find('/') == std::string_view::npos, "a '/' inside a segment for " + shown);
  FUZZ_CHECK(segment.find('\0') == std::string_view::npos, "a NUL inside a segment for " + shown);
  FUZZ_CHECK(segment.size() <= 255, "a segment longer than NAME_MAX for " + shown);
}

std::optional<Terrace::SaveFileLocation> Check(std::string_view name) {
  auto location = Terrace::LocateSaveFile(name);
  if (name.empty()) {
    FUZZ_CHECK(!location.Ok(), "an empty name has a location");
    return std::nullopt;
  }
  FUZZ_CHECK(location.Ok(), "a non-empty name has no location: " + location.ErrorText());
  const Terrace::SaveFileLocation& where = location.Value();
  for (const std::string& folder : where.folders) CheckSegment(folder, name);
  CheckSegment(where.fileName, name);
  FUZZ_CHECK(where.folders.size() <= 8, "folders deeper than 8");
  // Files are written through a temp file named with a leading '.', so no save file
  // may start with one.
  FUZZ_CHECK(where.fileName.front() != '.', "a file name with a leading '.': " + where.fileName);
  FUZZ_CHECK(where.fileName.size() <= 200, "a file name over 200 bytes");
  std::string joined;
  for (const std::string& folder : where.folders) joined += folder + "/";
  joined += where.fileName;
  FUZZ_CHECK(where.RelativePath() == joined, "RelativePath is not the folders and the file name");
  auto again = Terrace::LocateSaveFile(name);
  FUZZ_CHECK(again.Ok() && again.Value().RelativePath() == joined, "the location of a name changed");

  // A name whose segments are all plain names a folder of the same segments.
  if (!where.folders.empty()) {
    std::string prefix;
    for (const std::string& folder : where.folders) prefix += (prefix.empty() ? "" : "/") + folder;
    auto folder = Terrace::LocateSaveFolder(prefix);
    FUZZ_CHECK(folder.Ok() && folder.Value() == where.folders, "a file's folders are not a save folder: " + prefix);
  }
  return where;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = Terrace::Fuzz::SplitAt(Terrace::Fuzz::Text(data, size), std::string_view("\0", 1));
  const auto first = Check(parts.first);
  if (!parts.split) return 0;
  const auto second = Check(parts.second);
  if (!first || !second) return 0;
  const std::string a = first->RelativePath();
  const std::string b = second->RelativePath();
  if (parts.first != parts.second) {
    FUZZ_CHECK(a != b, "two names share the file " + a);
    // "crc" and "crc/x" do meet: one's file is the other's folder, and the second write
    // fails with an error in both stores. That is the price of real folders, so it is
    // not checked here; only a shared file would lose data silently.
  } else {
    FUZZ_CHECK(a == b, "one name, two files");
  }
  return 0;
}
