// Small text helpers of the penalty game: trimming as the profile checks it, splitting a
// leaderboard name at blanks. Pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Penalty {

// Without leading and trailing white space (blank, tab, line breaks).
inline std::string Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kSpace);
  return std::string(text.substr(first, last - first + 1));
}

// The pieces between blanks; runs of blanks give empty pieces, as a plain split does.
inline std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t blank = text.find(' ', start);
    pieces.emplace_back(text.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return pieces;
}

}  // namespace Penalty
