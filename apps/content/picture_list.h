// The source description of the sample club's pictures (content/media/pictures.txt):
// named colours, then one picture per line with its URL path, size, kind and options.
// This is the parser and the option accessors; what each kind draws is painters.h.
//
//   colour teal #0B4F57
//   /kzq/shared/club/crest.png      512x512  crest   initials=CFM
//   /kzq/shared/Unity/Motm/bg/      screens  background title="Club" format=jpg
//   default boards "CLUB|SPONSOR"  (every later picture takes it unless it gives its own)
//   /kzq/shared/penaltygame/img/play.png 560x170 button label="JUGAR" state=tap
//
// "screens" expands a folder path into the seven screen-shape files (iphonex.png,
// iphone6p7p.png, ... android.png) at their device sizes times the option scale.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "apps/content/canvas.h"
#include "platform/result.h"

namespace Terrace::Content {

struct PictureEntry {
  std::string path;  // URL path under the content folder, starting with "/"
  int width = 0, height = 0;
  std::string kind;
  std::map<std::string, std::string> options;
  int line = 0;      // in the source file, for error messages
  std::string stem;  // screen-shape stem when expanded from "screens", else ""
};

struct PictureList {
  std::map<std::string, Rgba> colours;
  // "crest FILE": the club's own crest picture (relative to the list's folder), drawn
  // wherever a picture shows the crest instead of the painted shield; "" paints it.
  std::string crestFile;
  std::vector<PictureEntry> pictures;
};

// The screen-shape stems of the per-screen picture sets, with sizes whose shape falls in
// the stem's own bucket (so iphone6p7p is a 19:36 phone, not the 9:16 iPhone 6 Plus that
// the 9:16 bucket iphone67 already covers); android is a 9:16 picture as well.
struct ScreenStem {
  const char* stem;
  int width, height;
};
const std::vector<ScreenStem>& ScreenStems();

// "#RRGGBB" or "#RRGGBBAA".
bool ParseHexColour(std::string_view text, Rgba& out);

// Kinds and, per kind, the options it reads; the parser refuses anything else, so a typo
// in the source fails the build with its line number.
using KindTable = std::map<std::string, std::set<std::string>>;

// Errors read "line 7: unknown kind 'crests'".
Result<PictureList> ParsePictureList(std::string_view text, const KindTable& kinds);

// Typed access to one picture's options; colours resolve through the list's names.
class Options {
 public:
  Options(const PictureEntry& entry, const std::map<std::string, Rgba>& colours) : spec_(entry), colours_(colours) {}

  bool Has(const std::string& key) const { return spec_.options.count(key) > 0; }
  std::string Text(const std::string& key, std::string fallback = {}) const;
  float Number(const std::string& key, float fallback) const;
  Rgba Colour(const std::string& key, Rgba fallback) const;
  // The palette colour `name` (e.g. "primary"), or `fallback` when not defined.
  Rgba Named(const std::string& name, Rgba fallback) const;
  // "a|b|c" split at bars.
  std::vector<std::string> List(const std::string& key) const;

  // The first option error met (a bad number or colour), "" when none.
  const std::string& Problem() const { return problem_; }

 private:
  const PictureEntry& spec_;
  const std::map<std::string, Rgba>& colours_;
  mutable std::string problem_;
};

}  // namespace Terrace::Content
