// Fuzzes the preference file format (written by the host app and by the player, edited
// by hand at times). Properties: every line either gives an entry or is counted as
// unreadable (comments and blank lines neither); what parses formats to text that
// parses back to the same entries with no bad lines, and formatting is stable. The
// input also builds a map of its own (keys and values with any bytes) that must
// survive formatting and parsing. A save that changes nothing writes every line back
// as it was; one that changes keys leaves every other line as it was.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/preference_store.h"

namespace {

using Terrace::PreferenceMap;
using Terrace::PreferenceValue;

// Equal values; a float NaN equals itself (the text form keeps NaN as "nan").
bool SameValue(const PreferenceValue& a, const PreferenceValue& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    const float fb = std::get<float>(b);
    return (std::isnan(*fa) && std::isnan(fb)) || std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(fb);
  }
  return a == b;
}

bool SameEntries(const PreferenceMap& a, const PreferenceMap& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first || !SameValue(ia->second, ib->second)) return false;
  }
  return true;
}

void CheckRoundTrip(const PreferenceMap& entries, std::string_view where) {
  const std::string text = Terrace::FormatPreferences(entries);
  const Terrace::ParsedPreferences again = Terrace::ParsePreferences(text);
  FUZZ_CHECK(again.badLines.empty(), std::string(where) + ": formatted text has unreadable lines:\n" + text);
  FUZZ_CHECK(SameEntries(again.entries, entries), std::string(where) + ": entries changed through the text:\n" + text);
  FUZZ_CHECK(Terrace::FormatPreferences(again.entries) == text, std::string(where) + ": formatting is not stable");
}

// Lines that hold something: not blank (after a Windows line end) and not a comment.
std::vector<int> ContentLines(std::string_view text) {
  std::vector<int> lines;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() != '#') lines.push_back(number);
  }
  return lines;
}

// A map from raw bytes: records split by 0xFF, each "type byte, key, 0xFE, value".
PreferenceMap MapFromBytes(std::string_view bytes) {
  PreferenceMap entries;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\xFF');
    std::string_view record = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (record.empty()) continue;
    const char type = record.front();
    record.remove_prefix(1);
    const size_t split = record.find('\xFE');
    std::string key(record.substr(0, split));
    std::string_view value = split == std::string_view::npos ? std::string_view() : record.substr(split + 1);
    if (type % 3 == 0) {
      int32_t number = 0;
      if (!value.empty()) std::memcpy(&number, value.data(), std::min(value.size(), sizeof number));
      entries.insert_or_assign(std::move(key), number);
    } else if (type % 3 == 1) {
      float number = 0;
      if (!value.empty()) std::memcpy(&number, value.data(), std::min(value.size(), sizeof number));
      entries.insert_or_assign(std::move(key), number);
    } else {
      entries.insert_or_assign(std::move(key), std::string(value));
    }
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = Terrace::Fuzz::Text(data, size);

  const Terrace::ParsedPreferences parsed = Terrace::ParsePreferences(text);
  const std::vector<int> content = ContentLines(text);
  int previous = 0;
  for (int line : parsed.badLines) {
    FUZZ_CHECK(line > previous, "bad line numbers out of order");
    FUZZ_CHECK(std::binary_search(content.begin(), content.end(), line),
               "a blank or comment line counted as unreadable: " + std::to_string(line));
    previous = line;
  }
  // Each content line gives an entry or a bad line; a key given twice collapses.
  FUZZ_CHECK(parsed.entries.size() + parsed.badLines.size() <= content.size(),
             "more entries and bad lines than lines with content");
  FUZZ_CHECK(parsed.entries.empty() == (parsed.badLines.size() == content.size()),
             "readable lines gave no entry, or entries came from nowhere");
  CheckRoundTrip(parsed.entries, "parsed entries");

  if (!text.empty()) {
    std::string unchanged(text);
    if (unchanged.back() != '\n') unchanged.push_back('\n');
    FUZZ_CHECK(Terrace::MergePreferences(text, {}) == unchanged, "a save without changes altered the file");
    // Change the first readable key and add one: the other entries read as before.
    Terrace::PreferenceChanges changes = {{"\x01fuzz added", PreferenceValue(int32_t{7})}};
    if (!parsed.entries.empty()) changes.emplace(parsed.entries.begin()->first, std::nullopt);
    const Terrace::ParsedPreferences merged = Terrace::ParsePreferences(Terrace::MergePreferences(text, changes));
    PreferenceMap expected = parsed.entries;
    if (!parsed.entries.empty()) expected.erase(expected.begin());
    expected.insert_or_assign("\x01fuzz added", int32_t{7});
    FUZZ_CHECK(SameEntries(merged.entries, expected), "a save changed entries it was not asked to");
  }
  CheckRoundTrip(MapFromBytes(text), "entries built from bytes");
  return 0;
}
