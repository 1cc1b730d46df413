/*
 * Turns the text of a picture list into a PictureList and gives typed access to one picture's
 * options. ParsePictureList walks the text line by line: Tokens splits a line, its first word
 * decides what the line means, and picture lines are checked against the kind table before being
 * stored. Parsing stops at the first bad line and returns its error. Options works later, on a
 * finished entry: a bad value there doesn't stop anything but is kept in Problem() while the
 * caller gets its fallback.
 */
#include "apps/content/picture_list.h"

#include <charconv>
#include <sstream>

#include "engine/core/text_lines.h"

namespace Terrace::Content {

namespace {

Error LineError(int line, const std::string& what) { return Error{"line " + std::to_string(line) + ": " + what}; }

// Splits at blanks; a value may be double-quoted (key="two words"), with \" and \\.
Result<std::vector<std::string>> Tokens(std::string_view text, int line) {
  // A quote only switches the mode and is dropped, so it may open in the middle of a token:
  // title="Two words" becomes the one token title=Two words. A bare "" still yields an empty
  // token. Backslashes outside quotes are kept as they are.
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
    if (i >= text.size()) break;
    std::string token;
    bool quoted = false;
    while (i < text.size()) {
      char c = text[i];
      if (!quoted && (c == ' ' || c == '\t' || c == '\r')) break;
      if (c == '"') {
        quoted = !quoted;
        ++i;
        continue;
      }
      if (quoted && c == '\\' && i + 1 < text.size()) {
        token += text[i + 1];
        i += 2;
        continue;
      }
      token += c;
      ++i;
    }
    // Each call sees a single line, so a quoted value can't run on to the next one.
    if (quoted) return LineError(line, "unterminated quote");
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// Both numbers must fill their side of the 'x' completely, so "512x512px" and "512 x512" fail. On
// failure w and h may already have been overwritten.
bool ParseSize(std::string_view text, int& w, int& h) {
  size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  auto a = std::from_chars(text.data(), text.data() + x, w);
  auto b = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
  return a.ec == std::errc() && a.ptr == text.data() + x && b.ec == std::errc() &&
         b.ptr == text.data() + text.size() && w > 0 && h > 0 && w <= 8192 && h <= 8192;
}

bool ParseFloat(std::string_view text, float& out) {
  std::istringstream in{std::string(text)};
  // The classic locale keeps '.' as the decimal point whatever the global locale is.
  in.imbue(std::locale::classic());
  in >> out;
  // Reaching the end of the text proves nothing trails the number: "0.5" passes, "0.5x" stops at
  // the x and fails, and so does an empty value.
  return !in.fail() && in.eof();
}

}  // namespace

const std::vector<ScreenStem>& ScreenStems() {
  static const std::vector<ScreenStem> stems = {
      {"iphonex", 1125, 2436}, {"iphone6p7p", 1140, 2160}, {"iphone67", 750, 1334}, {"iphone5", 640, 1136},
      {"iphone4", 640, 960},   {"ipad", 1536, 2048},       {"android", 1080, 1920}};
  return stems;
}

// Leaves `out` untouched on failure. "#0B4F57" gives the pairs 11, 79 and 87, each divided by 255,
// and alpha keeps its preset 255, which is 1.0.
bool ParseHexColour(std::string_view text, Rgba& out) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
    auto r = std::from_chars(text.data() + 1 + 2 * i, text.data() + 3 + 2 * i, v[i], 16);
    // The end pointer check catches a pair such as "1G", where from_chars succeeds after a single
    // digit.
    if (r.ec != std::errc() || r.ptr != text.data() + 3 + 2 * i) return false;
  }
  out = Rgba{v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
  return true;
}

Result<PictureList> ParsePictureList(std::string_view text, const KindTable& kinds) {
  PictureList list;
  // Holds single and expanded paths alike, so a picture listed on its own also clashes with the
  // same file from a screens set.
  std::set<std::string> paths;
  std::map<std::string, std::string> defaults;
  for (const auto [lineNumber, raw] : Lines(text)) {
    // '#' starts a comment only at the start of a line: colours and hashtags use it too.
    size_t first = raw.find_first_not_of(" \t\r");
    std::string_view body = (first != std::string_view::npos && raw[first] == '#') ? std::string_view{} : raw;
    auto tokens = Tokens(body, lineNumber);
    if (!tokens) return Error{tokens.ErrorText()};
    const std::vector<std::string>& t = tokens.Value();
    if (t.empty()) continue;

    if (t[0] == "colour") {
      Rgba c;
      if (t.size() != 3) return LineError(lineNumber, "expected: colour NAME #RRGGBB");
      if (!ParseHexColour(t[2], c)) return LineError(lineNumber, "bad colour '" + t[2] + "'");
      // A repeated name overwrites the earlier colour; the crest and default lines likewise keep
      // the last value.
      list.colours[t[1]] = c;
      continue;
    }
    if (t[0] == "crest") {
      if (t.size() != 2) return LineError(lineNumber, "expected: crest FILE");
      list.crestFile = t[1];
      continue;
    }
    if (t[0] == "default") {
      // A value every later picture takes unless it gives its own (the club's board names).
      if (t.size() != 3) return LineError(lineNumber, "expected: default OPTION VALUE");
      defaults[t[1]] = t[2];
      continue;
    }
    if (t.size() < 3) return LineError(lineNumber, "expected: PATH SIZE KIND [OPTION=VALUE ...]");
    PictureEntry entry;
    entry.path = t[0];
    entry.kind = t[2];
    entry.line = lineNumber;
    // Any ".." is refused, even inside a file name such as "/a..b.png". The emptiness test comes
    // first because a quoted "" can be the first token.
    if (entry.path.empty() || entry.path[0] != '/' || entry.path.find("..") != std::string::npos)
      return LineError(lineNumber, "path must start with '/' and stay inside the content folder: '" + entry.path + "'");
    auto kind = kinds.find(entry.kind);
    if (kind == kinds.end()) return LineError(lineNumber, "unknown kind '" + entry.kind + "'");
    for (size_t i = 3; i < t.size(); ++i) {
      size_t eq = t[i].find('=');
      if (eq == std::string::npos || eq == 0) return LineError(lineNumber, "expected OPTION=VALUE, got '" + t[i] + "'");
      std::string key = t[i].substr(0, eq);
      if (key != "scale" && key != "format" && key != "seed" && kind->second.count(key) == 0)
        return LineError(lineNumber, "unknown option '" + key + "' for " + entry.kind);
      entry.options[key] = t[i].substr(eq + 1);
    }
    // emplace doesn't replace an existing key, so the picture's own options win. Defaults join
    // after the option check, so they reach kinds that don't list them, and before the screens
    // branch, so a default scale or format counts there too.
    for (const auto& [key, value] : defaults) entry.options.emplace(key, value);

    if (t[1] == "screens") {
      if (entry.path.back() != '/') return LineError(lineNumber, "a screens set names a folder ending in '/'");
      float scale = 1;
      // With the limit of 2 the tallest stem, 2436, becomes 4872, which stays below the 8192 that
      // ParseSize allows.
      if (entry.options.count("scale") && (!ParseFloat(entry.options["scale"], scale) || scale <= 0 || scale > 2))
        return LineError(lineNumber, "bad scale '" + entry.options["scale"] + "'");
      std::string format = entry.options.count("format") ? entry.options["format"] : "png";
      if (format != "png" && format != "jpg") return LineError(lineNumber, "format must be png or jpg");
      for (const ScreenStem& s : ScreenStems()) {
        PictureEntry one = entry;
        one.path = entry.path + s.stem + "." + format;
        // At scale 0.5 the iphone67 stem gives 375x667, and iphonex gives 563x1218 because lround
        // takes 562.5 up. The minimum of 1 keeps a tiny scale from producing a zero side.
        one.width = std::max(1, static_cast<int>(std::lround(s.width * scale)));
        one.height = std::max(1, static_cast<int>(std::lround(s.height * scale)));
        one.stem = s.stem;
        if (!paths.insert(one.path).second) return LineError(lineNumber, "picture listed twice: " + one.path);
        list.pictures.push_back(std::move(one));
      }
      continue;
    }
    if (!ParseSize(t[1], entry.width, entry.height))
      return LineError(lineNumber, "bad size '" + t[1] + "' (expected WIDTHxHEIGHT or screens)");
    // A path without a dot yields an empty extension, which the next check refuses. The comparison
    // is case-sensitive, so ".PNG" fails.
    std::string ext = entry.path.substr(entry.path.find_last_of('.') == std::string::npos ? entry.path.size()
                                                                                         : entry.path.find_last_of('.'));
    if (ext != ".png" && ext != ".jpg") return LineError(lineNumber, "picture path must end in .png or .jpg");
    if (!paths.insert(entry.path).second) return LineError(lineNumber, "picture listed twice: " + entry.path);
    list.pictures.push_back(std::move(entry));
  }
  return list;
}

std::string Options::Text(const std::string& key, std::string fallback) const {
  auto it = spec_.options.find(key);
  return it == spec_.options.end() ? fallback : it->second;
}

float Options::Number(const std::string& key, float fallback) const {
  auto it = spec_.options.find(key);
  if (it == spec_.options.end()) return fallback;
  float v = 0;
  if (!ParseFloat(it->second, v)) {
    // Only the first problem is kept, so callers should look at Problem() after reading their
    // options; the fallback alone doesn't reveal an error.
    if (problem_.empty()) problem_ = "line " + std::to_string(spec_.line) + ": bad number " + key + "=" + it->second;
    return fallback;
  }
  return v;
}

// An undefined name is not a problem here, unlike in Colour: the fallback is returned silently.
Rgba Options::Named(const std::string& name, Rgba fallback) const {
  auto it = colours_.find(name);
  return it == colours_.end() ? fallback : it->second;
}

Rgba Options::Colour(const std::string& key, Rgba fallback) const {
  auto it = spec_.options.find(key);
  if (it == spec_.options.end()) return fallback;
  Rgba c;
  // Hex is tried before the palette, so a value that parses as hex never reaches the named
  // colours.
  if (ParseHexColour(it->second, c)) return c;
  auto named = colours_.find(it->second);
  if (named != colours_.end()) return named->second;
  if (problem_.empty())
    problem_ = "line " + std::to_string(spec_.line) + ": unknown colour " + key + "=" + it->second;
  return fallback;
}

std::vector<std::string> Options::List(const std::string& key) const {
  std::vector<std::string> out;
  std::string value = Text(key);
  // A missing option and an empty one both give an empty list, not a list with one empty string.
  // Otherwise empty parts are kept: "a||b" gives three items and "a|" gives two.
  if (value.empty()) return out;
  size_t start = 0;
  while (true) {
    size_t bar = value.find('|', start);
    out.push_back(value.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

}  // namespace Terrace::Content
