/*
 * Splits a text at its commas and parses each piece by itself, so a bad piece costs only its own
 * component; text after a third comma is ignored.
 */
#include "host/vask_utility.h"

#include <charconv>
#include <string>

#include "engine/core/log.h"
#include "engine/core/number_text.h"

namespace Terrace::VaskUtility {

Vector3 GetVector3FromString(std::string_view vector) {
  float parts[3] = {0, 0, 0};
  bool ok = true;
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // True only when the previous piece had no comma after it: for "1,2" the second piece ends at
    // 3, start becomes 4 and z keeps its 0.
    if (start > vector.size()) {
      ok = false;
      break;
    }
    size_t comma = vector.find(',', start);
    if (comma == std::string_view::npos) comma = vector.size();
    std::string_view piece = vector.substr(start, comma - start);
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (!ParseWholeNumber(piece, parts[i])) {
      // Clears whatever a failed parse may have left; the loop still reads the remaining pieces.
      parts[i] = 0;
      ok = false;
    }
    start = comma + 1;
  }
  if (!ok) Log::Warning("cannot read a vector from \"" + std::string(vector) + "\"");
  return {parts[0], parts[1], parts[2]};
}

}  // namespace Terrace::VaskUtility
