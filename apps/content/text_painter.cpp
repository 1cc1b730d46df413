/*
 * Paints text by laying it out as glyphs with pen positions, adding their coverage into a mask for
 * the line, and blending that mask onto the canvas as shadow, outline and fill. Measure and Draw
 * share the same layout and size rounding, so a measured width is the width drawn. FitSize
 * searches with Measure, and DrawCentred and DrawWrapped settle size or line breaks before handing
 * each line to Draw. A painter comes from Load, which fills the three fonts the other methods
 * dereference.
 */
#include "apps/content/text_painter.h"

#include <vector>

#include "engine/ui/utf8.h"

namespace Terrace::Content {

namespace {

struct PlacedGlyph {
  Glyph glyph;
  float penX = 0;
};

struct Line {
  std::vector<PlacedGlyph> glyphs;
  float width = 0;
};

// Atlases are asked for whole pixel sizes from 4 to 512, while CapHeight and line spacing use the
// unrounded size.
int PixelSize(const TextStyle& style) { return std::clamp(static_cast<int>(std::lround(style.size)), 4, 512); }

// Tracking goes between glyphs, not after the last one: two glyphs with advance 10, tracking 2 and
// no kerning sit at 0 and 12, and the width is 22.
Line LayOut(GlyphAtlas& atlas, const std::u32string& text, float tracking) {
  Line line;
  float pen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i > 0) pen += atlas.Kerning(text[i - 1], text[i]);
    PlacedGlyph g{atlas.Get(text[i]), pen};
    line.glyphs.push_back(g);
    pen += g.glyph.advance + tracking;
  }
  line.width = text.empty() ? 0 : pen - tracking;
  return line;
}

}  // namespace

Result<std::unique_ptr<TextPainter>> TextPainter::Load(const std::string& dir) {
  std::unique_ptr<TextPainter> painter(new TextPainter());
  auto load = [&](const char* regular, const char* bold, std::shared_ptr<Font>& into) -> Status {
    auto font = Font::Load(dir + "/" + regular, dir + "/" + bold);
    if (!font) return Error{font.ErrorText()};
    into = font.Value();
    return {};
  };
  if (Status s = load("DejaVuSans.ttf", "DejaVuSans-Bold.ttf", painter->sans_); !s) return Error{s.ErrorText()};
  if (Status s = load("DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf", painter->condensed_); !s)
    return Error{s.ErrorText()};
  if (Status s = load("DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", painter->serif_); !s) return Error{s.ErrorText()};
  return painter;
}

Font& TextPainter::FontOf(Typeface face) {
  switch (face) {
    case Typeface::Condensed: return *condensed_;
    case Typeface::Serif: return *serif_;
    case Typeface::Sans: break;
  }
  return *sans_;
}

float TextPainter::Measure(std::string_view utf8, const TextStyle& style) {
  GlyphAtlas& atlas = FontOf(style.face).Atlas(style.weight, PixelSize(style));
  return LayOut(atlas, DecodeUtf8(utf8), style.tracking).width;
}

float TextPainter::FitSize(std::string_view utf8, const TextStyle& style, float maxWidth) {
  TextStyle s = style;
  float width = Measure(utf8, s);
  if (width <= maxWidth || width <= 0) return s.size;
  // Scaling by the ratio is only a first guess, since tracking stays fixed and sizes are rounded:
  // size 40 at width 300 for a limit of 200 starts at 26, then steps down by 1 until it fits. The
  // search ends at 6, where the text may still be too wide.
  s.size = std::max(6.0f, std::floor(s.size * maxWidth / width));
  while (s.size > 6 && Measure(utf8, s) > maxWidth) s.size -= 1;
  return s.size;
}

void TextPainter::Draw(Canvas& canvas, std::string_view utf8, const TextStyle& style, float x, float baseline,
                       Align align) {
  GlyphAtlas& atlas = FontOf(style.face).Atlas(style.weight, PixelSize(style));
  Line line = LayOut(atlas, DecodeUtf8(utf8), style.tracking);
  if (line.glyphs.empty()) return;
  float left = align == Align::Left ? x : align == Align::Centre ? x - line.width / 2 : x - line.width;
  left = std::round(left);
  baseline = std::round(baseline);

  // Coverage mask of the whole line, padded for the outline and the shadow.
  int pad = static_cast<int>(std::ceil(style.outline)) + 2 +
            static_cast<int>(std::ceil(std::max(std::abs(style.shadow.x), std::abs(style.shadow.y))));
  float ascent = atlas.Ascender(), descent = -atlas.Descender();
  int maskW = static_cast<int>(std::ceil(line.width)) + 2 * pad + PixelSize(style);
  int maskH = static_cast<int>(std::ceil(ascent + descent)) + 2 * pad;
  int originX = static_cast<int>(left) - pad;
  int originY = static_cast<int>(baseline - ascent) - pad;
  std::vector<float> mask(static_cast<size_t>(maskW) * maskH, 0);
  const Texture& sheet = *atlas.texture();
  for (const PlacedGlyph& g : line.glyphs) {
    int gx = static_cast<int>(left + g.penX) + g.glyph.bearingX - originX;
    int gy = static_cast<int>(baseline) - g.glyph.bearingY - originY;
    for (int y = 0; y < g.glyph.height; ++y)
      for (int xx = 0; xx < g.glyph.width; ++xx) {
        int mx = gx + xx, my = gy + y;
        if (mx < 0 || my < 0 || mx >= maskW || my >= maskH) continue;
        float a = sheet.GetPixel(g.glyph.atlasX + xx, g.glyph.atlasY + y).a / 255.0f;
        float& m = mask[static_cast<size_t>(my) * maskW + mx];
        // Neighbouring glyphs may overlap, so their coverage adds up, capped at full: 0.6 and 0.7
        // give 1.
        m = std::min(1.0f, m + a);
      }
  }
  auto at = [&](int mx, int my) {
    if (mx < 0 || my < 0 || mx >= maskW || my >= maskH) return 0.0f;
    return mask[static_cast<size_t>(my) * maskW + mx];
  };

  std::vector<float> outer;
  if (style.outline > 0) {
    // Dilate by the outline width: the largest coverage within a disc, softened at its rim.
    outer.assign(mask.size(), 0);
    int r = static_cast<int>(std::ceil(style.outline));
    for (int my = 0; my < maskH; ++my)
      for (int mx = 0; mx < maskW; ++mx) {
        float best = 0;
        for (int dy = -r; dy <= r && best < 1; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            // With an outline of 2, distance 1 has weight 1, distance 2 has 0.5, and 2.5 or more
            // has 0.
            float w = std::clamp(style.outline + 0.5f - d, 0.0f, 1.0f);
            if (w <= 0) continue;
            best = std::max(best, at(mx + dx, my + dy) * w);
          }
        outer[static_cast<size_t>(my) * maskW + mx] = best;
      }
  }
  const std::vector<float>& body = outer.empty() ? mask : outer;

  // The shadow comes first so that outline and fill cover it; with an outline, it is cast by the
  // wider shape.
  if (style.shadow.x != 0 || style.shadow.y != 0) {
    int sx = static_cast<int>(std::lround(style.shadow.x)), sy = static_cast<int>(std::lround(style.shadow.y));
    for (int my = 0; my < maskH; ++my)
      for (int mx = 0; mx < maskW; ++mx) {
        float a = body[static_cast<size_t>(my) * maskW + mx];
        if (a > 0) canvas.Blend(originX + mx + sx, originY + my + sy, style.shadowColour, a);
      }
  }
  // The outline also lies under the letters, so the soft edges of the fill blend into the outline
  // colour, not the background.
  if (!outer.empty())
    for (int my = 0; my < maskH; ++my)
      for (int mx = 0; mx < maskW; ++mx) {
        float a = outer[static_cast<size_t>(my) * maskW + mx];
        if (a > 0) canvas.Blend(originX + mx, originY + my, style.outlineColour, a);
      }
  float capTop = baseline - CapHeight(style);
  for (int my = 0; my < maskH; ++my)
    for (int mx = 0; mx < maskW; ++mx) {
      float a = mask[static_cast<size_t>(my) * maskW + mx];
      if (a <= 0) continue;
      Rgba c = style.colour;
      if (style.colourBottom.a >= 0) {
        // Only the cap height spans the gradient: at size 100 it covers 73 pixels, and accents
        // above or tails below keep the end colours.
        float t = std::clamp((originY + my - capTop) / std::max(CapHeight(style), 1.0f), 0.0f, 1.0f);
        c = Mix(style.colour, style.colourBottom, t);
      }
      canvas.Blend(originX + mx, originY + my, c, a);
    }
}

void TextPainter::DrawCentred(Canvas& canvas, std::string_view utf8, TextStyle style, Vec centre, float maxWidth) {
  style.size = FitSize(utf8, style, maxWidth);
  // Half the cap height below the centre puts capitals in the middle: at size 40 the baseline is
  // 14.6 lower, before Draw rounds it.
  Draw(canvas, utf8, style, centre.x, centre.y + CapHeight(style) / 2, Align::Centre);
}

float TextPainter::DrawWrapped(Canvas& canvas, std::string_view utf8, const TextStyle& style, float centreX,
                               float top, float maxWidth, float lineSpacing, Align align) {
  // Greedy word wrap on blanks; explicit line breaks are kept.
  std::vector<std::string> lines;
  std::string current;
  std::string word;
  auto flushWord = [&]() {
    if (word.empty()) return;
    std::string trial = current.empty() ? word : current + " " + word;
    // A word too wide for the column still gets a line of its own and runs over, since only a
    // non-empty line is broken.
    if (!current.empty() && Measure(trial, style) > maxWidth) {
      lines.push_back(current);
      current = word;
    } else {
      current = trial;
    }
    word.clear();
  };
  // Bytes of multi-byte UTF-8 characters never equal a blank or a line break, so splitting by char
  // can't cut one. Runs of blanks count as one.
  for (char c : utf8) {
    if (c == ' ') {
      flushWord();
    } else if (c == '\n') {
      flushWord();
      lines.push_back(current);
      current.clear();
    } else {
      word += c;
    }
  }
  flushWord();
  if (!current.empty()) lines.push_back(current);
  float y = top + CapHeight(style);
  float x = align == Align::Left ? centreX - maxWidth / 2 : align == Align::Right ? centreX + maxWidth / 2 : centreX;
  for (const std::string& l : lines) {
    Draw(canvas, l, style, x, y, align);
    y += style.size * lineSpacing;
  }
  // Takes back the last step and adds room below the baseline: at size 20, spacing 1.3, top 0 and
  // two lines, the baselines are 14.6 and 40.6 and the result is 47.6.
  return y - style.size * lineSpacing + style.size * 0.35f;
}

}  // namespace Terrace::Content
