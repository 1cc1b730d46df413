/*
 * Turns a colour written as text into RGBA floats, by digit count after a '#', otherwise by a
 * table of names. Text that fits neither form gives an empty result, never a partly read colour.
 */
#include "common/ui_kit/html_color.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace Terrace {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct NamedColor {
  std::string_view name;
  Vector4 rgba;
};
// The colour names a document may use.
constexpr float k5 = 128.0f / 255.0f;
// Names must be lower case here: the lookup lowers only the document's text, so a capital in the
// table would never match.
const std::array kNamedColors = {
    NamedColor{"red", {1, 0, 0, 1}},           NamedColor{"cyan", {0, 1, 1, 1}},
    NamedColor{"blue", {0, 0, 1, 1}},          NamedColor{"darkblue", {0, 0, 160.0f / 255, 1}},
    NamedColor{"lightblue", {173.0f / 255, 216.0f / 255, 230.0f / 255, 1}},
    NamedColor{"purple", {k5, 0, k5, 1}},      NamedColor{"yellow", {1, 1, 0, 1}},
    NamedColor{"lime", {0, 1, 0, 1}},          NamedColor{"fuchsia", {1, 0, 1, 1}},
    NamedColor{"white", {1, 1, 1, 1}},         NamedColor{"silver", {192.0f / 255, 192.0f / 255, 192.0f / 255, 1}},
    NamedColor{"grey", {k5, k5, k5, 1}},       NamedColor{"gray", {k5, k5, k5, 1}},
    NamedColor{"black", {0, 0, 0, 1}},         NamedColor{"orange", {1, 165.0f / 255, 0, 1}},
    NamedColor{"brown", {165.0f / 255, 42.0f / 255, 42.0f / 255, 1}},
    NamedColor{"maroon", {k5, 0, 0, 1}},       NamedColor{"green", {0, k5, 0, 1}},
    NamedColor{"olive", {k5, k5, 0, 1}},       NamedColor{"navy", {0, 0, k5, 1}},
    NamedColor{"teal", {0, k5, k5, 1}},        NamedColor{"aqua", {0, 1, 1, 1}},
    NamedColor{"magenta", {1, 0, 1, 1}},
};

}  // namespace

std::optional<Vector4> ParseHtmlColor(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') {
    const std::string_view hex = text.substr(1);
    // Every digit is checked first, so pair and single never meet HexDigit's -1. A lone '#' passes
    // this loop and is refused by the size switch.
    for (char c : hex)
      if (HexDigit(c) < 0) return std::nullopt;
    // Two digits make one byte: "4F" is 4 * 16 + 15 = 79, or about 0.31.
    auto pair = [&](size_t i) { return static_cast<float>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])) / 255.0f; };
    // Times 17 doubles the digit: 8 gives 136, the same as "88", and F gives the full 255.
    auto single = [&](size_t i) { return static_cast<float>(HexDigit(hex[i]) * 17) / 255.0f; };
    switch (hex.size()) {
      case 3: return Vector4{single(0), single(1), single(2), 1};
      case 4: return Vector4{single(0), single(1), single(2), single(3)};
      case 6: return Vector4{pair(0), pair(2), pair(4), 1};
      case 8: return Vector4{pair(0), pair(2), pair(4), pair(6)};
      default: return std::nullopt;
    }
  }
  std::string lower(text);
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char may hold.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& named : kNamedColors)
    if (named.name == lower) return named.rgba;
  return std::nullopt;
}

}  // namespace Terrace
