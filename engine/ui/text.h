// A text label: UTF-8 text in a font, size, style and colour, laid out in its rectangle
// with line breaks, word wrap, alignment and overflow rules (text_layout.h), drawn from the
// glyph atlas of its font at the size it covers on screen, so it stays crisp at any
// canvas scale. A Graphic component; the layout is cached until something changes.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace Terrace {

class Text : public Graphic {
 public:
  std::string text;             // UTF-8; "\n" breaks lines
  std::shared_ptr<Font> font;   // nullptr: the player's default font
  int fontSize = 36;            // local units
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  // Best fit: the largest size from max down to min at which the whole text fits.
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  // The layout at the current screen scale (laid out again when anything changed).
  const TextLayout& Layout();
  // The size used by the last layout (differs from fontSize under best fit).
  int LaidOutFontSize() const { return laidOutSize_; }
  // Width and height of the text without wrapping, local units.
  Vector2 PreferredSize();

  void Draw(UiDrawContext& context) override;

 private:
  // What the layout was made from; the text is kept beside it (`keyText_`), so that a
  // frame's check copies no string.
  struct Key {
    const Font* font = nullptr;
    int fontSize = 0, minSize = 0, maxSize = 0;
    bool bestFit = false;
    FontStyle style = FontStyle::Normal;
    float lineSpacing = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode wrap = HorizontalWrapMode::Wrap;
    VerticalWrapMode vertical = VerticalWrapMode::Truncate;
    UiRect rect;
    float pixelScale = 0;
    bool operator==(const Key&) const = default;
  };
  const TextLayout& LayoutAt(float pixelScale);
  Font* ResolveFont();

  std::shared_ptr<Font> resolved_;
  Key key_;
  std::string keyText_;
  bool valid_ = false;
  TextLayout layout_;
  GlyphAtlas* atlas_ = nullptr;
  int laidOutSize_ = 0;
};

}  // namespace Terrace
