// The text reveal: a target text appears from left to right while the characters not yet
// revealed show random characters from a scramble set ("G0#L" ... "GOAL!"). Works on
// UTF-8 code points, so accented letters are never cut in half; spaces and line breaks
// stay in place. TextScrambler is the pure part; Tweens::Text drives it over time.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace Terrace {

enum class ScrambleSet { None, All, Uppercase, Lowercase, Numerals, Custom };

struct TextReveal {
  ScrambleSet scramble = ScrambleSet::All;  // All: upper- and lower-case letters and digits
  std::string customCharacters;             // UTF-8; used with ScrambleSet::Custom
  // The same seed gives the same random characters; without one the Tweens service
  // picks the next seed of its own repeatable sequence.
  std::optional<uint32_t> seed;
};

// Splits UTF-8 into code points (each a short byte string). A byte that does not start a
// valid sequence stands alone, so bad text still splits without loss.
std::vector<std::string> SplitCodePoints(std::string_view utf8);

class TextScrambler {
 public:
  TextScrambler(std::string_view target, const TextReveal& options, uint32_t seed);

  // The text at linear progress `progress` in [0, 1]: the first floor(progress × n) code
  // points of the target, then one random character per hidden one (none with
  // ScrambleSet::None). Progress 1 gives the target exactly.
  std::string At(float progress);

  size_t Length() const { return target_.size(); }  // code points
  const std::string& Target() const { return targetText_; }

 private:
  std::vector<std::string> target_;
  std::string targetText_;
  std::vector<std::string> scramble_;
  std::mt19937 random_;
};

}  // namespace Terrace
