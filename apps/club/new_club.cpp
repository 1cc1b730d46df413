#include "apps/club/new_club.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "apps/content/content_build.h"
#include "common/documents/club_document.h"
#include "engine/core/json_string.h"
#include "common/ui_kit/html_color.h"
#include "engine/render/image_codec.h"
#include "engine/ui/ui_fonts.h"

namespace fs = std::filesystem;

namespace Terrace::Club {

namespace {

#ifndef TERRACE_CLUB_SAMPLE_BUILT_DIR
#define TERRACE_CLUB_SAMPLE_BUILT_DIR ""
#endif

// The sample club's colours, as its documents and pictures spell them (its name comes
// from its own club document).
constexpr const char* kSamplePrimary = "#0B4F57";
constexpr const char* kSampleSecondary = "#E3B23C";
// The sample's shades of them: its dark primary and light secondary.
constexpr const char* kSamplePrimaryDark = "#052A2F";
constexpr const char* kSampleSecondaryLight = "#F6D98A";

std::string Upper(std::string text) {
  // ASCII only: accented capitals are left as they are written.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to, bool ignoreCase = false) {
  if (from.empty()) return text;
  std::string out;
  std::size_t i = 0;
  auto same = [&](std::size_t at) {
    if (at + from.size() > text.size()) return false;
    for (std::size_t k = 0; k < from.size(); ++k) {
      char a = text[at + k], b = from[k];
      if (ignoreCase) {
        a = static_cast<char>(std::toupper(static_cast<unsigned char>(a)));
        b = static_cast<char>(std::toupper(static_cast<unsigned char>(b)));
      }
      if (a != b) return false;
    }
    return true;
  };
  while (i < text.size()) {
    if (same(i)) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::optional<std::string> HexOf(const std::string& colour) {
  auto c = ParseHtmlColor(colour);
  if (!c) return std::nullopt;
  char out[8];
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  std::snprintf(out, sizeof out, "#%02X%02X%02X", byte(c->r), byte(c->g), byte(c->b));
  return std::string(out);
}

// "Racing Albufera" -> RA, "CD Las Vegas" -> CDLV: short capital words whole, others by
// their first letter, at most four letters.
std::string InitialsOf(const std::string& name) {
  std::istringstream words(name);
  std::string word, out;
  while (words >> word) {
    const bool shortCaps = word.size() <= 3 && std::all_of(word.begin(), word.end(), [](char c) {
                             return std::isupper(static_cast<unsigned char>(c));
                           });
    out += shortCaps ? word : Upper(word.substr(0, 1));
  }
  if (out.size() > 4) out.resize(4);
  return out.empty() ? "FC" : out;
}

// The last word: "Racing Albufera" -> Albufera.
std::string ShortOf(const std::string& name) {
  const std::size_t space = name.find_last_of(' ');
  return space == std::string::npos ? name : name.substr(space + 1);
}

struct Words {
  std::string name, shortName, initials, primary, secondary, primaryDark, secondaryLight;
};

// The words a club's documents spell its name with: the name, its last word and initials.
struct Names {
  std::string name, shortName, initials;
};

// A colour times f (f <= 1), or mixed towards white by f - 1, as the painters shade.
std::string Shade(const std::string& hex, float f) {
  auto c = ParseHtmlColor(hex);
  if (!c) return hex;
  auto one = [&](float v) {
    const float shaded = f <= 1 ? v * f : v + (1 - v) * std::min(f - 1, 1.0f);
    return static_cast<int>(std::lround(std::clamp(shaded, 0.0f, 1.0f) * 255));
  };
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", one(c->r), one(c->g), one(c->b));
  return out;
}

std::string Rewrite(std::string text, const Names& sample, const Words& w) {
  text = ReplaceAll(text, sample.name, w.name);
  text = ReplaceAll(text, Upper(sample.name), Upper(w.name));
  text = ReplaceAll(text, sample.shortName, w.shortName);
  text = ReplaceAll(text, Upper(sample.shortName), Upper(w.shortName));
  text = ReplaceAll(text, "initials=" + sample.initials, "initials=" + w.initials);
  text = ReplaceAll(text, kSamplePrimary, w.primary, true);
  text = ReplaceAll(text, kSampleSecondary, w.secondary, true);
  text = ReplaceAll(text, kSamplePrimaryDark, w.primaryDark, true);
  text = ReplaceAll(text, kSampleSecondaryLight, w.secondaryLight, true);
  return text;
}

// Stadium pictures paint LED boards with the club's name among its sponsors; the sample
// leaves them at the painter's default, a new club names itself.
std::string NameTheBoards(const std::string& list, const Words& w) {
  std::istringstream lines(list);
  std::string line, out;
  while (std::getline(lines, line)) {
    if (line.find(" background ") != std::string::npos && line.find("brands=") == std::string::npos &&
        line.find("scene=pattern") == std::string::npos && !line.starts_with("#")) {
      line += " brands=\"" + Upper(w.name) + "|OLIVARRA|VENTAMAR|SALINATEL|KALMO\"";
    }
    out += line;
    out += '\n';
  }
  return out;
}

// The new club's document: its name, the sample's stadium until the club writes its own,
// and the palette from its two colours (dark and light shades of them for the rest).
std::string ClubDocumentText(const ClubDocument& sample, const Words& w) {
  const std::pair<const char*, std::string> palette[] = {
      {"primary", w.primary},
      {"secondary", w.secondary},
      {"background", Shade(w.primary, 0.3f)},
      {"surface", "#FFFFFF"},
      {"text", "#FFFFFF"},
      {"textOnSurface", Shade(w.primary, 0.25f)},
      {"muted", Shade(w.primary, 1.6f)}};
  std::string out = "{\n  \"name\": ";
  AppendJsonString(out, w.name);
  out += ",\n  \"stadium\": ";
  AppendJsonString(out, sample.stadium);
  out += ",\n  \"palette\": {";
  for (std::size_t i = 0; i < std::size(palette); ++i) {
    out += i ? ",\n    \"" : "\n    \"";
    out += palette[i].first;
    out += "\": ";
    AppendJsonString(out, palette[i].second);
  }
  out += "\n  }\n}\n";
  return out;
}

bool ReadText(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool WriteBytes(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

bool MakeClub(const NewClubOptions& options, std::string* error) {
  auto fail = [&](std::string why) {
    *error = std::move(why);
    return false;
  };
  Words w;
  w.name = options.name;
  w.shortName = ShortOf(options.name);
  w.initials = InitialsOf(options.name);
  const std::size_t comma = options.colours.find(',');
  if (comma == std::string::npos) return fail("--colours takes PRIMARY,SECONDARY (for example #7A1F2B,#F2C14E)");
  auto primary = HexOf(options.colours.substr(0, comma));
  auto secondary = HexOf(options.colours.substr(comma + 1));
  if (!primary || !secondary) return fail("--colours: \"" + options.colours + "\" are not two HTML colours");
  w.primary = *primary;
  w.secondary = *secondary;
  w.primaryDark = Shade(w.primary, 0.45f);
  w.secondaryLight = Shade(w.secondary, 1.45f);

  std::string crestBytes;
  if (!ReadText(options.crest, crestBytes)) return fail("--crest: cannot read " + options.crest);
  auto crest = DecodeImage(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(crestBytes.data()),
                                                         crestBytes.size()));
  if (!crest) return fail("--crest: " + options.crest + " is not a PNG or JPEG picture (" + crest.ErrorText() + ")");

  // The crest goes into the sources as it is; the pictures draw it.
  const std::string crestName = "club_crest" + Lower(fs::path(options.crest).extension().string());
  const fs::path from = options.from;
  if (!fs::is_directory(from / "documents") || !fs::is_regular_file(from / "media/pictures.txt")) {
    return fail("--from: " + options.from + " is not a club's content sources (documents/ and media/pictures.txt)");
  }
  // The sample's name as its own document gives it, so that its every spelling is rewritten.
  const fs::path clubPath = from / "documents" / std::string(kClubDocumentPath).substr(1);
  std::string clubText;
  std::optional<ClubDocument> sampleClub;
  if (ReadText(clubPath, clubText)) sampleClub = Json::Parse<ClubDocument>(clubText);
  if (!sampleClub || sampleClub->name.empty()) return fail("--from: " + clubPath.string() + " names no club");
  const Names sampleNames{sampleClub->name, ShortOf(sampleClub->name), InitialsOf(sampleClub->name)};

  std::error_code ec;
  const fs::path out = fs::absolute(options.out, ec);
  // The sources of the new club next to its folder, rewritten; kept for the club to edit.
  const fs::path sources = out.parent_path() / (out.filename().string() + ".sources");
  fs::remove_all(sources, ec);
  for (auto it = fs::recursive_directory_iterator(from, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return fail("cannot read " + options.from + ": " + ec.message());
    const fs::path target = sources / fs::relative(it->path(), from);
    if (it->is_directory()) {
      fs::create_directories(target, ec);
      continue;
    }
    std::string text;
    if (!ReadText(it->path(), text)) return fail("cannot read " + it->path().string());
    const std::string ext = it->path().extension().string();
    const bool isText = ext == ".json" || ext == ".xml" || ext == ".txt" || ext == ".html" || ext == ".recipe" ||
                        ext == ".settings" || ext == ".md" || ext == ".cmake";
    if (isText) text = Rewrite(text, sampleNames, w);
    if (fs::relative(it->path(), from) == fs::relative(clubPath, from)) text = ClubDocumentText(*sampleClub, w);
    if (it->path().filename() == "pictures.txt") {
      // The club's own crest wherever a picture shows the crest.
      text = "crest " + crestName + "\n" + NameTheBoards(text, w);
    }
    if (!WriteBytes(target, text)) return fail("cannot write " + target.string());
  }

  if (!WriteBytes(sources / "media" / crestName, crestBytes)) return fail("cannot write the crest into " + sources.string());

  Content::BuildOptions build;
  build.sourceDir = sources.string();
  build.outDir = out.string();
  build.fontDir = UiFonts::FontDirectory();
  build.jobs = 4;  // kind to a shared machine
  auto built = Content::BuildContent(build);
  if (!built) return fail("painting the pictures: " + built.ErrorText());

  // What the build does not paint (the portal's videos, the face paint bundles) comes
  // from the built sample as it is.
  const fs::path sample = TERRACE_CLUB_SAMPLE_BUILT_DIR;
  if (fs::is_directory(sample, ec)) {
    for (auto it = fs::recursive_directory_iterator(sample, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (!it->is_regular_file()) continue;
      const fs::path target = out / fs::relative(it->path(), sample);
      if (fs::exists(target, ec)) continue;
      fs::create_directories(target.parent_path(), ec);
      fs::copy_file(it->path(), target, ec);
    }
  }

  return true;
}

}  // namespace Terrace::Club
