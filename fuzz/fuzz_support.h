// Small helpers shared by the fuzz targets: a hard check that aborts with a message (a
// failed property is a finding, never a soft error), a log sink that swallows the
// parsers' warnings, and views of the fuzzer's bytes. Not a test framework; each
// target is one LLVMFuzzerTestOneInput.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace Terrace::Fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s:%d: property violated: %s\n", file, line, what);
  if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Swallows every log line (the parsers warn about each bad line; the fuzzer feeds
// millions of them). Installed once, for the life of the process.
class SilentLogSink final : public LogSink {
 public:
  void Write(LogLevel, std::string_view) override {}
};

inline void SilenceLog() {
  static SilentLogSink sink;
  static const bool installed = (Log::SetSink(&sink), true);
  (void)installed;
}

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const uint8_t> Bytes(const uint8_t* data, size_t size) { return {data, size}; }

// Splits the input at the first occurrence of `separator`; `second` is empty when it is
// absent. Lets one input carry two texts (an expression and a document, two names).
struct TwoParts {
  std::string_view first;
  std::string_view second;
  bool split = false;
};
inline TwoParts SplitAt(std::string_view text, std::string_view separator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return {text, {}, false};
  return {text.substr(0, at), text.substr(at + separator.size()), true};
}

}  // namespace Terrace::Fuzz

// FUZZ_CHECK(condition, detail): aborts with the condition's text and a detail string.
#define FUZZ_CHECK(condition, detail)                                               \
  do {                                                                              \
    if (!(condition)) ::Terrace::Fuzz::Fail(__FILE__, __LINE__, #condition, detail); \
  } while (false)
