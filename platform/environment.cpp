/*
 * Copies the process's variables into a map and looks names up in it.
 */
#include "platform/environment.h"

#include <cstring>

extern char** environ;  // NOLINT: POSIX

namespace Terrace {

Environment CurrentEnvironment() {
  Environment result;
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* text = *entry;
    const char* equals = std::strchr(text, '=');
    if (!equals) continue;
    // Splits at the first equals sign, so "A=b=c" gives "A" the value "b=c"; emplace keeps the
    // first entry of a repeated name.
    result.emplace(std::string(text, equals), std::string(equals + 1));
  }
  return result;
}

std::string EnvironmentValue(const Environment& environment, std::string_view name) {
  auto found = environment.find(name);
  return found == environment.end() ? std::string() : found->second;
}

}  // namespace Terrace
