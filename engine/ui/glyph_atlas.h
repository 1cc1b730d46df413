// The rasterised glyphs of one font face at one pixel size, packed into one texture that
// grows as glyphs are added (coverage in alpha, white colour). Shared by every label of
// that face and size; owned by its Font. Metrics are in pixels, y up from the baseline.
#pragma once

#include <memory>
#include <unordered_map>

#include "engine/render/texture.h"

namespace Terrace {

struct Glyph {
  bool found = false;       // the face has this character (otherwise a replacement is shown)
  float advance = 0;        // pen advance, pixels
  int width = 0, height = 0;  // bitmap size, pixels
  int bearingX = 0;         // bitmap left from the pen
  int bearingY = 0;         // bitmap top above the baseline
  int atlasX = 0, atlasY = 0;  // bitmap position in the atlas, from its top-left corner
};

class GlyphAtlas {
 public:
  // `face` is an FT_Face (opaque here) that the atlas owns from now on.
  GlyphAtlas(void* face, int pixelSize, bool synthesiseBold);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  int PixelSize() const { return pixelSize_; }
  float Ascender() const { return ascender_; }
  float Descender() const { return descender_; }  // negative: below the baseline
  float LineHeight() const { return lineHeight_; }

  // Rasterises on first use. A character the face lacks comes back with found = false and
  // the metrics of the replacement glyph (U+FFFD, or '?').
  const Glyph& Get(char32_t codePoint);
  bool Has(char32_t codePoint) const;
  // Extra advance between two characters (usually zero or negative), pixels.
  float Kerning(char32_t left, char32_t right) const;

  const std::shared_ptr<Texture>& texture() const { return texture_; }

 private:
  Glyph Rasterise(char32_t codePoint);
  bool Place(int w, int h, int& x, int& y);
  void Grow();

  void* face_;
  int pixelSize_;
  bool synthesiseBold_;
  float ascender_ = 0, descender_ = 0, lineHeight_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::shared_ptr<Texture> texture_;
  int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;  // packing cursor, 1 px gutter
};

}  // namespace Terrace
