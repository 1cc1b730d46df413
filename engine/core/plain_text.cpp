/*
 * Finds the first code point that plain text or a plain name may not contain. Both public checks
 * pass their own refusal rule to Scan, which decodes with Next and returns the byte offset and
 * code of the first fault, or nullopt when there is none, as for empty text.
 */
#include "engine/core/plain_text.h"

namespace Terrace {

namespace {

// Above U+10FFFF, so no decoded character can equal it.
constexpr uint32_t kNotUtf8 = 0xFFFFFFFFu;

// The code point at `at` and its length in bytes; kNotUtf8 (length 1) for ill-formed bytes.
uint32_t Next(std::string_view text, size_t at, size_t& length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  length = 1;
  if (lead < 0x80) return lead;
  size_t need;
  uint32_t code, least;
  if (lead >= 0xC2 && lead <= 0xDF) need = 1, code = lead & 0x1Fu, least = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) need = 2, code = lead & 0x0Fu, least = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) need = 3, code = lead & 0x07u, least = 0x10000;
  else return kNotUtf8;
  if (at + need >= text.size()) return kNotUtf8;  // cut short
  for (size_t i = 1; i <= need; ++i) {
    const unsigned char c = byte(at + i);
    if ((c & 0xC0) != 0x80) return kNotUtf8;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code = (code << 6) | (c & 0x3Fu);
  }
  // Comparing with least refuses overlong forms: E0 80 80 decodes to 0, below 0x800.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kNotUtf8;
  length = need + 1;
  return code;
}

bool IsControl(uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

template <class Refused>
std::optional<PlainTextFault> Scan(std::string_view text, Refused refused) {
  size_t at = 0;
  while (at < text.size()) {
    size_t length = 1;
    const uint32_t c = Next(text, at, length);
    if (c == kNotUtf8 || c == 0xFFFE || c == 0xFFFF || refused(c)) return PlainTextFault{at, c};
    at += length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PlainTextFault> FindPlainTextFault(std::string_view text) {
  // A carriage return is still refused, so "a\r\n" faults at offset 1.
  return Scan(text, [](uint32_t c) { return IsControl(c) && c != '\t' && c != '\n'; });
}

std::optional<PlainTextFault> FindPlainNameFault(std::string_view text) {
  // Beyond controls, this refuses direction marks, embeddings, overrides and isolates, and the
  // line and paragraph separators.
  return Scan(text, [](uint32_t c) {
    return IsControl(c) || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
  });
}

}  // namespace Terrace
