/*
 * Rasterises characters with FreeType on first request and packs their bitmaps into one texture in
 * rows, called shelves. Get caches what Rasterise returns; Rasterise asks Place for a free spot
 * and calls Grow until there is one or the texture has reached its largest size. The shelf cursor
 * carries over from glyph to glyph, and glyphs already placed keep their positions.
 */
#include "engine/ui/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>

namespace Terrace {

namespace {
FT_Face Face(void* f) { return static_cast<FT_Face>(f); }
constexpr int kGutter = 1;
constexpr int kMaxAtlas = 4096;
}  // namespace

GlyphAtlas::GlyphAtlas(void* face, int pixelSize, bool synthesiseBold)
    : face_(face), pixelSize_(pixelSize), synthesiseBold_(synthesiseBold) {
  FT_Set_Pixel_Sizes(Face(face_), 0, static_cast<FT_UInt>(pixelSize_));
  const FT_Size_Metrics& m = Face(face_)->size->metrics;
  // FreeType gives these in 26.6 fixed point, 64 units to a pixel: 1216 becomes 19.
  ascender_ = static_cast<float>(m.ascender) / 64.0f;
  descender_ = static_cast<float>(m.descender) / 64.0f;
  lineHeight_ = static_cast<float>(m.height) / 64.0f;
  const int side = pixelSize_ <= 24 ? 256 : pixelSize_ <= 64 ? 512 : 1024;
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4, 0);
  // Texels are white with zero alpha, so a glyph only has to write its alpha bytes.
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
  texture_ = std::make_shared<Texture>(side, side, std::move(pixels));
  texture_->name = "glyph atlas";
}

GlyphAtlas::~GlyphAtlas() { FT_Done_Face(Face(face_)); }

bool GlyphAtlas::Has(char32_t cp) const { return FT_Get_Char_Index(Face(face_), cp) != 0; }

float GlyphAtlas::Kerning(char32_t left, char32_t right) const {
  FT_Face f = Face(face_);
  if (!FT_HAS_KERNING(f)) return 0;
  FT_Vector k{0, 0};
  if (FT_Get_Kerning(f, FT_Get_Char_Index(f, left), FT_Get_Char_Index(f, right), FT_KERNING_DEFAULT, &k) != 0)
    return 0;
  return static_cast<float>(k.x) / 64.0f;
}

const Glyph& GlyphAtlas::Get(char32_t cp) {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return it->second;
  // Missing characters are cached as well, under the requested code point. References into an
  // unordered_map survive later insertions, so a returned Glyph stays valid while the atlas lives.
  return glyphs_.emplace(cp, Rasterise(cp)).first->second;
}

Glyph GlyphAtlas::Rasterise(char32_t cp) {
  FT_Face f = Face(face_);
  Glyph g;
  FT_UInt index = FT_Get_Char_Index(f, cp);
  g.found = index != 0;
  if (!g.found) {
    index = FT_Get_Char_Index(f, 0xFFFD);
    if (index == 0) index = FT_Get_Char_Index(f, '?');
  }
  FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize_));
  if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT) != 0) return g;
  if (synthesiseBold_) FT_GlyphSlot_Embolden(f->glyph);
  if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bmp = f->glyph->bitmap;
  g.advance = static_cast<float>(f->glyph->advance.x) / 64.0f;
  g.width = static_cast<int>(bmp.width);
  g.height = static_cast<int>(bmp.rows);
  g.bearingX = f->glyph->bitmap_left;
  g.bearingY = f->glyph->bitmap_top;
  // A space has no bitmap but keeps its advance.
  if (g.width == 0 || g.height == 0) return g;
  int x = 0, y = 0;
  while (!Place(g.width, g.height, x, y)) {
    if (texture_->Width() >= kMaxAtlas && texture_->Height() >= kMaxAtlas) {
      g.width = g.height = 0;  // the atlas is full: the glyph is skipped, the pen still moves
      return g;
    }
    Grow();
  }
  g.atlasX = x;
  g.atlasY = y;
  auto& px = texture_->MutablePixels();
  const int tw = texture_->Width();
  for (int row = 0; row < g.height; ++row) {
    // Rows in the bitmap are pitch bytes apart, which can be more than the width.
    const unsigned char* src = bmp.buffer + static_cast<ptrdiff_t>(row) * bmp.pitch;
    for (int col = 0; col < g.width; ++col)
      px[(static_cast<size_t>(y + row) * tw + static_cast<size_t>(x + col)) * 4 + 3] = src[col];
  }
  texture_->MarkChanged();
  return g;
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
  const int tw = texture_->Width(), th = texture_->Height();
  if (w + 2 * kGutter > tw) return false;
  // With a width of 256, shelfX_ at 250 and w of 10, 250 + 10 + 1 exceeds 256. A shelf at y 1 with
  // height 20 is then followed by one at 22.
  if (shelfX_ + w + kGutter > tw) {  // next shelf
    shelfY_ += shelfHeight_ + kGutter;
    shelfX_ = kGutter;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h + kGutter > th) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + kGutter;
  shelfHeight_ = std::max(shelfHeight_, h);
  return true;
}

void GlyphAtlas::Grow() {
  // Doubles the height (then the width); glyph positions are kept since they count from the
  // top-left corner, and texture coordinates are derived from the size when drawing.
  const int tw = texture_->Width(), th = texture_->Height();
  // Starting at 256x256 (width by height) the sizes go 256x512, 512x512, 512x1024, 1024x1024. The
  // width doubles only once the height is twice as large or at the limit.
  const int nw = th >= tw * 2 || th >= kMaxAtlas ? std::min(tw * 2, kMaxAtlas) : tw;
  const int nh = nw == tw ? std::min(th * 2, kMaxAtlas) : th;
  std::vector<uint8_t> pixels(static_cast<size_t>(nw) * nh * 4, 0);
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
  const auto& old = texture_->Pixels();
  for (int row = 0; row < th; ++row)
    std::memcpy(&pixels[static_cast<size_t>(row) * nw * 4], &old[static_cast<size_t>(row) * tw * 4],
                static_cast<size_t>(tw) * 4);
  if (nw != tw) {
    // A wider atlas gets a fresh shelf below the used part.
    shelfY_ += shelfHeight_ + kGutter;
    shelfX_ = kGutter;
    shelfHeight_ = 0;
  }
  // Reset comes last because old refers to the texture's present pixels, which the copy above
  // still reads.
  texture_->Reset(nw, nh, std::move(pixels));
}

}  // namespace Terrace
