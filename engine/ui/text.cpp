/*
 * Lays out a label's text and turns the result into textured quads. Layout and Draw both go
 * through LayoutAt, which rebuilds only when the key or the text differs from the cached one. A
 * rebuild sets the layout, the atlas and the laid-out size together, so Draw must call LayoutAt
 * before it reads the atlas. PreferredSize measures on its own and leaves the cached layout alone.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_fonts.h"
#include "engine/ui/utf8.h"

namespace Terrace {

namespace {
float PixelScaleOf(const Matrix4& m) { return glm::length(Vector2{m[0][0], m[0][1]}); }
// Local font size to atlas pixels: 36 at scale 1.5 gives 54, while 36 at scale 20 would give 720
// and is held at 512.
int AtlasSize(int fontSize, float pixelScale) {
  return std::clamp(static_cast<int>(std::lround(static_cast<float>(fontSize) * pixelScale)), 1, 512);
}
}  // namespace

Font* Text::ResolveFont() {
  if (font) return font.get();
  // A null default is not remembered here, so the next call asks UiFonts again.
  if (!resolved_) resolved_ = UiFonts::Of(player()).Default();
  return resolved_.get();
}

const TextLayout& Text::Layout() { return LayoutAt(PixelScaleOf(rectTransform().LocalToScreen())); }

const TextLayout& Text::LayoutAt(float pixelScale) {
  if (pixelScale <= 0) pixelScale = 1;
  // A turning text's scale wobbles in the last bits from one angle to the next: that is
  // the same scale, not a new layout every frame.
  if (valid_ && std::abs(pixelScale - key_.pixelScale) <= 1e-4f * key_.pixelScale) pixelScale = key_.pixelScale;
  Font* f = ResolveFont();
  // Built after the scale has been snapped to the cached one, because the key compares exactly:
  // with 2.0 cached, 2.0001 lies within the 0.0002 tolerance and still matches.
  Key key{f, fontSize, resizeTextMinSize, resizeTextMaxSize, resizeTextForBestFit, fontStyle, lineSpacing,
          alignment, horizontalOverflow, verticalOverflow, rectTransform().Rect(), pixelScale};
  if (valid_ && key == key_ && keyText_ == text) return layout_;
  key_ = key;
  keyText_ = text;
  valid_ = true;
  layout_ = TextLayout{};
  // Without a font the empty layout is cached as valid, and the null atlas makes Draw stop early.
  atlas_ = nullptr;
  if (!f) return layout_;
  const std::u32string cps = DecodeUtf8(text);
  TextSettings settings{static_cast<float>(fontSize), lineSpacing, alignment, horizontalOverflow, verticalOverflow};
  // Each call also moves atlas_ and laidOutSize_ to the size tried, so the search below must stop
  // at the size it accepts.
  const auto layoutAt = [&](int size) {
    settings.fontSize = static_cast<float>(size);
    atlas_ = &f->Atlas(fontStyle, AtlasSize(size, pixelScale));
    laidOutSize_ = size;
    return LayoutText(*atlas_, cps, settings, key.rect, pixelScale);
  };
  if (!resizeTextForBestFit) {
    layout_ = layoutAt(std::max(1, fontSize));
    return layout_;
  }
  // Best fit: the largest size whose lines all show and whose widest line fits.
  const int lo = std::max(1, std::min(resizeTextMinSize, resizeTextMaxSize));
  // Starting no lower than lo guarantees at least one pass. With min 50 and max 40, lo is 40 and
  // only 40 is tried.
  for (int size = std::max(lo, resizeTextMaxSize); size >= lo; --size) {
    TextLayout candidate = layoutAt(size);
    const bool allShown = std::all_of(candidate.lines.begin(), candidate.lines.end(), [](auto& l) { return l.visible; });
    // Half a unit of slack: a rectangle 100 high accepts a block of up to 100.5.
    const bool fitsHeight = candidate.size.y <= key.rect.height + 0.5f;
    const bool fitsWidth = candidate.size.x <= key.rect.width + 0.5f;
    // The smallest size is taken even when it does not fit, so layout_ is always filled.
    if ((allShown && fitsHeight && fitsWidth) || size == lo) {
      layout_ = std::move(candidate);
      break;
    }
  }
  return layout_;
}

Vector2 Text::PreferredSize() {
  Font* f = ResolveFont();
  if (!f) return {0, 0};
  const float scale = PixelScaleOf(rectTransform().LocalToScreen());
  // Overflow both ways keeps the empty rectangle passed below from wrapping or truncating the
  // text. Best fit is ignored: the measure is at fontSize.
  TextSettings settings{static_cast<float>(fontSize), lineSpacing, alignment, HorizontalWrapMode::Overflow,
                        VerticalWrapMode::Overflow};
  GlyphAtlas& atlas = f->Atlas(fontStyle, AtlasSize(fontSize, scale > 0 ? scale : 1));
  return LayoutText(atlas, DecodeUtf8(text), settings, UiRect{0, 0, 0, 0}, scale).size;
}

void Text::Draw(UiDrawContext& context) {
  if (text.empty()) return;
  const TextLayout& layout = LayoutAt(context.PixelScale());
  if (!atlas_ || layout.glyphs.empty()) return;
  const auto& tex = atlas_->texture();
  const float tw = static_cast<float>(tex->Width()), th = static_cast<float>(tex->Height());
  const Vector4 c = FinalColor();
  // A quad a glyph, straight into the frame's list: the glyphs share one command.
  for (const LaidGlyph& g : layout.glyphs) {
    // Texture rows count from the top; uv v from the bottom.
    const float u0 = static_cast<float>(g.atlasX) / tw, u1 = static_cast<float>(g.atlasX + g.width) / tw;
    // The v axis is flipped: in an atlas 256 high, a glyph at row 64 and 32 high gets v1 = 0.75 at
    // its top and v0 = 0.625 at its bottom.
    const float v1 = 1 - static_cast<float>(g.atlasY) / th, v0 = 1 - static_cast<float>(g.atlasY + g.height) / th;
    const UiLocalVertex quad[4] = {{{g.min.x, g.min.y}, {u0, v0}, c},
                                   {{g.max.x, g.min.y}, {u1, v0}, c},
                                   {{g.max.x, g.max.y}, {u1, v1}, c},
                                   {{g.min.x, g.max.y}, {u0, v1}, c}};
    context.AddQuad(tex, quad, /*alphaOnlyTexture=*/true);
  }
}

}  // namespace Terrace
