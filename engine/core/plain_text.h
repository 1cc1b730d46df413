// Checks for text from outside (documents, match lists, names a fan types) before it is
// kept, shown or stored: well-formed UTF-8 without control characters. A name also may
// not turn the text around it (bidirectional embeddings, overrides and isolates) or break
// a line of a leaderboard (the line and paragraph separators).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Terrace {

// Why a text is not plain: the first offending code point and its byte offset.
struct PlainTextFault {
  size_t offset = 0;
  uint32_t codePoint = 0;  // 0xFFFFFFFF for bytes that are not UTF-8
};

// Well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF) with no C0 or C1
// control (U+0000..U+001F, U+007F..U+009F) other than tab and newline, and neither of
// the noncharacters U+FFFE and U+FFFF. nullopt when the text is plain.
std::optional<PlainTextFault> FindPlainTextFault(std::string_view text);
inline bool IsPlainText(std::string_view text) { return !FindPlainTextFault(text); }

// Plain text without tab or newline, without U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069 (bidirectional marks, embeddings, overrides, isolates) and without
// U+2028 and U+2029 (line and paragraph separators).
std::optional<PlainTextFault> FindPlainNameFault(std::string_view text);
inline bool IsPlainName(std::string_view text) { return !FindPlainNameFault(text); }

}  // namespace Terrace
