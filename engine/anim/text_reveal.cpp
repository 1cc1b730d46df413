/*
 * Cuts the target into code points once, at construction, then builds a new string for each
 * progress value: a prefix of the target followed by characters drawn from a prepared pool. The
 * pool passes through the same splitter, so a multi-byte custom character counts as one unit.
 * Draws advance the generator, so the output depends on the seed and on the earlier calls.
 */
#include "engine/anim/text_reveal.h"

#include <algorithm>
#include <cmath>

namespace Terrace {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the sequence that starts with `lead`, or 0 if it cannot start one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool KeptInPlace(const std::string& cp) {
  return cp == " " || cp == "\n" || cp == "\t" || cp == "\r";
}

std::vector<std::string> ScrambleCharacters(const TextReveal& options) {
  static constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
  static constexpr std::string_view kDigits = "0123456789";
  std::string set;
  switch (options.scramble) {
    case ScrambleSet::None: break;
    case ScrambleSet::All: set = std::string(kUpper) + std::string(kLower) + std::string(kDigits); break;
    case ScrambleSet::Uppercase: set = kUpper; break;
    case ScrambleSet::Lowercase: set = kLower; break;
    case ScrambleSet::Numerals: set = kDigits; break;
    case ScrambleSet::Custom: set = options.customCharacters; break;
  }
  auto out = SplitCodePoints(set);
  // A custom set made only of blanks leaves the pool empty, which At() has to handle.
  std::erase_if(out, KeptInPlace);
  return out;
}

}  // namespace

std::vector<std::string> SplitCodePoints(std::string_view utf8) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < utf8.size()) {
    const size_t n = SequenceLength(static_cast<unsigned char>(utf8[i]));
    // The length test comes first so that the loop cannot read past the end of a truncated
    // sequence.
    bool valid = n > 0 && i + n <= utf8.size();
    for (size_t k = 1; valid && k < n; ++k) valid = IsContinuation(static_cast<unsigned char>(utf8[i + k]));
    const size_t take = valid ? n : 1;
    out.emplace_back(utf8.substr(i, take));
    i += take;
  }
  return out;
}

TextScrambler::TextScrambler(std::string_view target, const TextReveal& options, uint32_t seed)
    : target_(SplitCodePoints(target)), targetText_(target), scramble_(ScrambleCharacters(options)), random_(seed) {}

std::string TextScrambler::At(float progress) {
  // Negated so that NaN also returns the full target and never reaches the cast below.
  if (!(progress < 1)) return targetText_;
  const float p = std::max(progress, 0.0f);
  // With 5 code points, progress 0.5 gives floor(2.5) = 2 shown.
  const size_t shown = std::min(target_.size(), static_cast<size_t>(std::floor(p * static_cast<float>(target_.size()))));
  std::string out;
  out.reserve(targetText_.size());
  for (size_t i = 0; i < shown; ++i) out += target_[i];
  // Must precede the loop, whose modulo would divide by zero; the hidden part, blanks included, is
  // then left out.
  if (scramble_.empty()) return out;
  // Modulo rather than a distribution: mt19937's output is fixed by the standard, so the
  // characters repeat on every platform.
  for (size_t i = shown; i < target_.size(); ++i)
    out += KeptInPlace(target_[i]) ? target_[i] : scramble_[random_() % scramble_.size()];
  return out;
}

}  // namespace Terrace
