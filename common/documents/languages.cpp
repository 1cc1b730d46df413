/*
 * Reduces a locale to its bare language code, then scans the table for that code, with the default
 * row standing in when Resolve finds none.
 */
#include "common/documents/languages.h"

#include <cctype>

namespace Terrace::Languages {

std::string CodeOf(std::string_view locale) {
  std::string code;
  for (char c : locale) {
    if (c == ' ' && code.empty()) continue;
    if (c == '-' || c == '_' || c == ',' || c == ';' || c == ' ') break;
    // The cast keeps non-ASCII bytes from reaching tolower as negative values, which is undefined.
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return code;
}

std::size_t IndexOf(std::string_view locale) {
  const std::string code = CodeOf(locale);
  for (std::size_t i = 0; i < kCount; ++i)
    if (kLanguages[i].code == code) return i;
  return kCount;
}

std::size_t Resolve(std::string_view locale) {
  const std::size_t i = IndexOf(locale);
  return i < kCount ? i : kDefault;
}

}  // namespace Terrace::Languages
