// Type for the sample club's pictures: DejaVu faces rasterised through the engine's
// FreeType glyph atlases and painted onto a Canvas with an optional vertical gradient,
// outline and drop shadow. Not the UI text system (no wrapping rules beyond simple word
// wrap); one painter per worker thread, because atlases are not shared across threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "apps/content/canvas.h"
#include "engine/ui/font.h"
#include "platform/result.h"

namespace Terrace::Content {

enum class Typeface { Sans, Condensed, Serif };
enum class Align { Left, Centre, Right };

struct TextStyle {
  Typeface face = Typeface::Sans;
  FontStyle weight = FontStyle::Bold;
  float size = 32;             // pixels (em size)
  Rgba colour{1, 1, 1, 1};
  Rgba colourBottom{0, 0, 0, -1};  // alpha < 0: no gradient; else top-to-bottom over the cap height
  float tracking = 0;          // extra advance per character, pixels
  float outline = 0;           // outline width, pixels
  Rgba outlineColour{0, 0, 0, 1};
  Vec shadow{0, 0};            // drop-shadow offset, pixels; (0, 0): none
  Rgba shadowColour{0, 0, 0, 0.45f};
};

class TextPainter {
 public:
  // Loads the DejaVu families from `fontDirectory`.
  static Result<std::unique_ptr<TextPainter>> Load(const std::string& fontDirectory);

  float Measure(std::string_view utf8, const TextStyle& style);
  // Height of capitals above the baseline, pixels.
  static float CapHeight(const TextStyle& style) { return style.size * 0.73f; }
  // The largest size not above style.size at which the text fits `maxWidth`.
  float FitSize(std::string_view utf8, const TextStyle& style, float maxWidth);

  // `x` is the left edge, the centre or the right edge by `align`; `baseline` in pixels.
  void Draw(Canvas& canvas, std::string_view utf8, const TextStyle& style, float x, float baseline,
            Align align = Align::Centre);
  // Centres one line (capitals) on `centre`, shrinking it to fit `maxWidth`.
  void DrawCentred(Canvas& canvas, std::string_view utf8, TextStyle style, Vec centre, float maxWidth);
  // Word-wrapped lines centred on `centreX` from `top`; returns the y below the last line.
  float DrawWrapped(Canvas& canvas, std::string_view utf8, const TextStyle& style, float centreX, float top,
                    float maxWidth, float lineSpacing = 1.3f, Align align = Align::Centre);

 private:
  TextPainter() = default;
  Font& FontOf(Typeface face);
  std::shared_ptr<Font> sans_, condensed_, serif_;
};

}  // namespace Terrace::Content
