/*
 * Measures the pen advance of each character, cuts the text into line spans, places the block of
 * lines by its anchor and then emits glyph quads and carets line by line. The passes share one
 * advance array and one list of spans, so wrapping, alignment, glyphs and carets agree on pen
 * positions. Positions are worked out in atlas pixels with y pointing up, and are multiplied by k
 * as they go into the result.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cmath>

namespace Terrace {

namespace {

// A no-break space does not count, so it offers no word break.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Half-open range of character indices; an empty line has first equal to end.
struct Span {
  int first, end;
};

}  // namespace

TextLayout LayoutText(GlyphAtlas& atlas, std::u32string_view text, const TextSettings& s, const UiRect& rect,
                      float pixelScale) {
  TextLayout out;
  const int n = static_cast<int>(text.size());
  if (pixelScale <= 0) pixelScale = 1;
  // Local units per atlas pixel: the atlas is rasterised at about fontSize * pixelScale.
  const float k = s.fontSize / static_cast<float>(std::max(1, atlas.PixelSize()));
  // The half pixel absorbs rounding, so text exactly as wide as the rectangle still fits. With
  // fontSize 36 and a 72 pixel atlas k is 0.5, and a width of 100 allows 200.5 pixels.
  const float maxWidthPx = rect.width / k + 0.5f;
  const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;

  // Pen advance of each character in atlas pixels; a pair's kerning moves the second
  // character, so it belongs to the first one's advance.
  std::vector<float> advance(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    const char32_t c = text[static_cast<size_t>(i)];
    // Line break characters keep a zero advance and are not looked up, so they do not count as
    // missing glyphs.
    if (c == U'\n' || c == U'\r') continue;
    const char32_t shown = c == U'\t' ? U' ' : c;
    const Glyph& g = atlas.Get(shown);
    if (!g.found) ++out.missingGlyphs;
    advance[static_cast<size_t>(i)] = g.advance * (c == U'\t' ? 4.0f : 1.0f);
    if (i > 0 && text[static_cast<size_t>(i - 1)] != U'\n')
      advance[static_cast<size_t>(i - 1)] += atlas.Kerning(text[static_cast<size_t>(i - 1)], shown);
  }

  // Lines as character spans.
  std::vector<Span> spans;
  {
    // Greedy breaking: x is the width from start up to i, and lastSpace the latest break
    // opportunity on the current line, -1 while there is none.
    int start = 0, lastSpace = -1, i = 0;
    float x = 0;
    while (i < n) {
      const char32_t c = text[static_cast<size_t>(i)];
      if (c == U'\n') {
        spans.push_back({start, i});
        start = i + 1, lastSpace = -1, x = 0, ++i;
        continue;
      }
      const float a = advance[static_cast<size_t>(i)];
      // Blanks do not trigger a wrap, so they may hang past the edge. Requiring i > start leaves
      // at least one character on each wrapped line; without it a rectangle narrower than a glyph
      // would loop forever.
      if (wrap && !IsSpace(c) && i > start && x + a > maxWidthPx) {
        if (lastSpace >= start) {
          spans.push_back({start, lastSpace + 1});
          start = lastSpace + 1;
        } else {
          spans.push_back({start, i});
          start = i;
        }
        lastSpace = -1;
        x = 0;
        // Characters after the last space move down with the word. For "ab cd" with advances of 10
        // and a limit of 45.5, d would reach 50, so the first line is [0, 3) and x restarts at 10
        // for c.
        for (int j = start; j < i; ++j) x += advance[static_cast<size_t>(j)];
        continue;  // this character again, on the new line
      }
      if (IsSpace(c)) lastSpace = i;
      x += a;
      ++i;
    }
    // Pushed even when empty, so empty text has one line and a trailing newline opens another for
    // the caret.
    spans.push_back({start, n});
  }

  const float lh = atlas.LineHeight() * s.lineSpacing;
  const float asc = atlas.Ascender(), desc = atlas.Descender();
  const int lineCount = static_cast<int>(spans.size());
  int shown = lineCount;
  // Line spacing counts between baselines only: ascender 30, descender -8 and lh 40 give 38 for
  // one line and 118 for three.
  const auto blockHeight = [&](int lines) { return lines <= 0 ? 0.0f : (asc - desc) + static_cast<float>(lines - 1) * lh; };
  if (s.verticalOverflow == VerticalWrapMode::Truncate) {
    const float maxH = rect.height / k + 0.5f;
    while (shown > 0 && blockHeight(shown) > maxH) --shown;
  }
  // When truncation hides every line, the block still counts as one line high, which gives the
  // carets a position.
  const float blockPx = blockHeight(std::max(shown, 1));
  const int anchor = static_cast<int>(s.alignment);
  // Relies on the order of TextAnchor: MiddleRight is 5, so row 1 and column 2.
  const int row = anchor / 3, column = anchor % 3;  // row 0 upper; column 0 left
  float topPx;  // top of the block, in pixels from rect.y
  const float rectHPx = rect.height / k;
  if (row == 0) topPx = rectHPx;
  else if (row == 1) topPx = (rectHPx + blockPx) / 2;
  else topPx = blockPx;

  out.lineHeight = lh * k;
  out.ascender = asc * k;
  out.descender = desc * k;
  out.caret.assign(static_cast<size_t>(n) + 1, Vector2{0, 0});
  out.caretLine.assign(static_cast<size_t>(n) + 1, 0);
  float widest = 0;
  for (int L = 0; L < lineCount; ++L) {
    const Span sp = spans[static_cast<size_t>(L)];
    float widthPx = 0, pen = 0;
    for (int j = sp.first; j < sp.end; ++j) {
      pen += advance[static_cast<size_t>(j)];
      // Taking the pen only at inked characters leaves trailing blanks out of centring and right
      // alignment.
      if (!IsSpace(text[static_cast<size_t>(j)])) widthPx = pen;
    }
    float x0Px;
    const float rectWPx = rect.width / k;
    if (column == 0) x0Px = 0;
    else if (column == 1) x0Px = (rectWPx - widthPx) / 2;
    else x0Px = rectWPx - widthPx;
    x0Px = std::round(x0Px);
    const float baselinePx = std::round(topPx - asc - static_cast<float>(L) * lh);
    TextLine line{sp.first, sp.end, widthPx * k, rect.y + baselinePx * k, L < shown};
    out.lines.push_back(line);
    widest = std::max(widest, widthPx * k);

    pen = x0Px;
    for (int j = sp.first; j <= sp.end && j <= n; ++j) {
      // The caret before j; a line's end caret belongs to it unless the next line starts there.
      if (j < sp.end || j == n || text[static_cast<size_t>(j)] == U'\n' || L == lineCount - 1) {
        out.caret[static_cast<size_t>(j)] = {rect.x + pen * k, line.baseline};
        out.caretLine[static_cast<size_t>(j)] = L;
      }
      if (j == sp.end) break;
      const char32_t c = text[static_cast<size_t>(j)];
      // Truncated lines skip their glyphs but still get carets and a TextLine.
      if (line.visible && !IsSpace(c) && c != U'\r') {
        const Glyph& g = atlas.Get(c);
        if (g.width > 0 && g.height > 0) {
          const float gx = pen + static_cast<float>(g.bearingX);
          // bearingY reaches from the baseline to the glyph's top, so subtracting the height gives
          // its bottom edge.
          const float gy = baselinePx + static_cast<float>(g.bearingY - g.height);
          LaidGlyph lg;
          lg.min = {rect.x + gx * k, rect.y + gy * k};
          lg.max = {rect.x + (gx + static_cast<float>(g.width)) * k, rect.y + (gy + static_cast<float>(g.height)) * k};
          lg.atlasX = g.atlasX, lg.atlasY = g.atlasY, lg.width = g.width, lg.height = g.height;
          lg.charIndex = j;
          out.glyphs.push_back(lg);
        }
      }
      pen += advance[static_cast<size_t>(j)];
    }
  }
  out.size = {widest, blockHeight(lineCount) * k};
  return out;
}

}  // namespace Terrace
