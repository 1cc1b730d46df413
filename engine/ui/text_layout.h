// Lays a string of code points out in a rectangle: line breaks, word wrap (long words
// break between characters), line spacing, nine alignments and vertical truncation.
// Pure computation over one glyph atlas, so it is testable without a player; the Text
// graphic caches the result. Output positions are in the rectangle's local units.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/rect_transform.h"

namespace Terrace {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
  float fontSize = 36;     // local units (reference pixels)
  float lineSpacing = 1;   // multiple of the font's line height
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
};

struct LaidGlyph {
  Vector2 min{0, 0}, max{0, 0};  // local units
  int atlasX = 0, atlasY = 0, width = 0, height = 0;  // atlas pixels, from its top left
  int charIndex = 0;
};

struct TextLine {
  int firstChar = 0;
  int endChar = 0;     // one past the last character of the line (breaks excluded)
  float width = 0;     // local units, trailing spaces excluded
  float baseline = 0;  // local y
  bool visible = true; // false when truncated away
};

struct TextLayout {
  std::vector<LaidGlyph> glyphs;  // visible glyphs with ink, in character order
  std::vector<TextLine> lines;
  // Caret before each character (and after the last): x and baseline, local units.
  std::vector<Vector2> caret;
  std::vector<int> caretLine;
  float lineHeight = 0;  // local units, spacing applied
  float ascender = 0, descender = 0;
  Vector2 size{0, 0};    // extent of all lines (widest line, block height), local units
  int missingGlyphs = 0; // characters the font lacks (drawn as a replacement)
};

// `pixelScale`: screen pixels per local unit; the atlas should be of size
// round(fontSize * pixelScale) so that glyphs land one texel per pixel.
TextLayout LayoutText(GlyphAtlas& atlas, std::u32string_view text, const TextSettings& settings, const UiRect& rect,
                      float pixelScale);

}  // namespace Terrace
