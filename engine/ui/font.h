// A font family on FreeType: a regular and a bold face (the bold one is synthesised from
// the regular outline when the family has no bold file), and per style and pixel size one
// glyph atlas shared by every label that uses it. Fonts are shared (std::shared_ptr);
// UiFonts (ui_fonts.h) holds the player's default family, DejaVu Sans.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/glyph_atlas.h"
#include "engine/core/result.h"

namespace Terrace {

enum class FontStyle { Normal, Bold };

class Font {
 public:
  // Reads the font files; boldPath may be empty (bold is then synthesised).
  static Result<std::shared_ptr<Font>> Load(const std::string& regularPath, const std::string& boldPath = {});
  // From font file bytes (tests, bundles).
  static Result<std::shared_ptr<Font>> FromMemory(std::vector<unsigned char> regular,
                                                  std::vector<unsigned char> bold = {});
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& FamilyName() const { return familyName_; }
  // The atlas of one style at one size in pixels (clamped to 1..512), created on first use.
  GlyphAtlas& Atlas(FontStyle style, int pixelSize);

 private:
  Font() = default;
  struct Library;
  std::shared_ptr<Library> library_;
  std::shared_ptr<const std::vector<unsigned char>> regular_, bold_;
  std::string familyName_;
  std::map<std::pair<int, int>, std::unique_ptr<GlyphAtlas>> atlases_;
};

}  // namespace Terrace
