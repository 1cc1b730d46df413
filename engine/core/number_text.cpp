/*
 * Reads and writes floating-point text through two private templates, Parse and Append, that exist
 * in two forms chosen at build time. One form uses std::from_chars and std::to_chars; the
 * Emscripten one narrows strtod to the same grammar and searches for the shortest printf output.
 * The public overloads just forward to whichever was built.
 */
#include "engine/core/number_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace Terrace {

#ifndef __EMSCRIPTEN__

namespace {
template <class T>
std::errc Parse(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  T value{};
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Checked before ec, so "1e999x" is invalid while "1e999" is out of range; either way out keeps
  // its old value.
  if (ptr != end || text.empty()) return std::errc::invalid_argument;
  if (ec == std::errc()) out = value;
  return ec;
}

template <class T>
void Append(std::string& out, T value, bool scientific) {
  char buffer[64];
  const auto result = scientific ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
                                 : std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}
}  // namespace

#else

namespace {
// What std::from_chars refuses and strtod takes: leading spaces, a '+', hexadecimal.
bool PlainDecimal(std::string_view text) {
  if (text.empty() || text.size() > 256) return false;
  if (text.front() == '+' || text.front() == ' ' || text.front() == '\t' || text.front() == '\n') return false;
  return text.find_first_of("xX") == std::string_view::npos;
}

// The unnamed last parameter only selects the overload for T, so a float is parsed by strtof
// directly instead of being rounded twice.
double Read(const char* text, char** end, double) { return std::strtod(text, end); }
float Read(const char* text, char** end, float) { return std::strtof(text, end); }

template <class T>
std::errc Parse(std::string_view text, T& out) {
  if (!PlainDecimal(text)) return std::errc::invalid_argument;
  // strtod needs a terminating zero, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would be
  // misread below.
  errno = 0;
  const T value = Read(copy.c_str(), &end, T{});
  if (end != copy.c_str() + copy.size()) return std::errc::invalid_argument;
  // strtod reports both overflow and underflow; only overflow and a zero from a non-zero
  // text are beyond the range.
  if (errno == ERANGE && (std::isinf(value) || value == 0)) return std::errc::result_out_of_range;
  out = value;
  return std::errc();
}

template <class T>
void Append(std::string& out, T value, bool scientific) {
  char buffer[64];
  // Tries one more significant digit each time: 0.25 prints as "0.2" first, which reads back
  // differently, then as "0.25". NaN equals nothing, so it ends at 17, which is enough digits for
  // any double. The %e form counts digits after the point, hence precision - 1.
  for (int precision = 1; precision <= 17; ++precision) {
    const int written = std::snprintf(buffer, sizeof buffer, scientific ? "%.*e" : "%.*g",
                                      scientific ? precision - 1 : precision, static_cast<double>(value));
    char* end = nullptr;
    if (Read(buffer, &end, T{}) == value || precision == 17) {
      out.append(buffer, static_cast<size_t>(written));
      return;
    }
  }
}
}  // namespace

#endif

std::errc ReadWholeNumber(std::string_view text, double& out) { return Parse(text, out); }
std::errc ReadWholeNumber(std::string_view text, float& out) { return Parse(text, out); }
void AppendShortest(std::string& out, double value, bool scientific) { Append(out, value, scientific); }
void AppendShortest(std::string& out, float value, bool scientific) { Append(out, value, scientific); }

}  // namespace Terrace
