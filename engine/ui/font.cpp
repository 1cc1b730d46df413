/*
 * Loads font files through FreeType and hands out a glyph atlas per style and pixel size. Load
 * reads the files into memory and passes them to FromMemory, which starts the library and opens
 * each face once as a test; Atlas then opens faces from the same bytes on demand. The Font keeps
 * the library and the bytes that those faces depend on.
 */
#include "engine/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <iterator>

namespace Terrace {

struct Font::Library {
  FT_Library handle = nullptr;
  ~Library() {
    if (handle) FT_Done_FreeType(handle);
  }
};

namespace {

Result<std::vector<unsigned char>> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot open font file: " + path};
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return Error{"empty font file: " + path};
  return bytes;
}

// FreeType reads from these bytes for as long as the face is open and does not copy them, so they
// must outlive it.
FT_Face OpenFace(FT_Library lib, const std::vector<unsigned char>& bytes) {
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) return nullptr;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  return face;
}

}  // namespace

// Members are destroyed in reverse order of declaration: the atlases close their faces first, then
// the bytes go, then the library shuts down.
Font::~Font() = default;

Result<std::shared_ptr<Font>> Font::Load(const std::string& regularPath, const std::string& boldPath) {
  auto regular = ReadFile(regularPath);
  if (!regular) return Error{regular.ErrorText()};
  std::vector<unsigned char> bold;
  if (!boldPath.empty()) {
    auto b = ReadFile(boldPath);
    if (!b) return Error{b.ErrorText()};
    bold = std::move(b).Value();
  }
  return FromMemory(std::move(regular).Value(), std::move(bold));
}

Result<std::shared_ptr<Font>> Font::FromMemory(std::vector<unsigned char> regular, std::vector<unsigned char> bold) {
  std::shared_ptr<Font> font(new Font());
  font->library_ = std::make_shared<Library>();
  if (FT_Init_FreeType(&font->library_->handle) != 0) return Error{"FreeType did not start"};
  font->regular_ = std::make_shared<const std::vector<unsigned char>>(std::move(regular));
  if (!bold.empty()) font->bold_ = std::make_shared<const std::vector<unsigned char>>(std::move(bold));
  // Opening a face once checks the data and gives the family's name.
  FT_Face probe = OpenFace(font->library_->handle, *font->regular_);
  if (!probe) return Error{"not a font file FreeType can read"};
  font->familyName_ = probe->family_name ? probe->family_name : "";
  FT_Done_Face(probe);
  if (font->bold_) {
    FT_Face b = OpenFace(font->library_->handle, *font->bold_);
    if (!b) return Error{"bold face is not a font file FreeType can read"};
    FT_Done_Face(b);
  }
  return font;
}

GlyphAtlas& Font::Atlas(FontStyle style, int pixelSize) {
  // Clamping comes before the key is built, so sizes 600 and 512 share one atlas.
  pixelSize = std::clamp(pixelSize, 1, 512);
  const auto key = std::make_pair(static_cast<int>(style), pixelSize);
  auto it = atlases_.find(key);
  if (it != atlases_.end()) return *it->second;
  const bool useBoldFile = style == FontStyle::Bold && bold_;
  // The pixel size is state of the face, so atlases of different sizes cannot share one.
  FT_Face face = OpenFace(library_->handle, useBoldFile ? *bold_ : *regular_);
  auto atlas = std::make_unique<GlyphAtlas>(face, pixelSize, style == FontStyle::Bold && !useBoldFile);
  return *atlases_.emplace(key, std::move(atlas)).first->second;
}

}  // namespace Terrace
