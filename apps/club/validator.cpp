/*
 * Checks a club's documents, and the pictures, videos and bundles they name, against what the
 * player can use, and lists findings with their place. Run takes each document from a
 * ContentSource; JSON goes through its schema, then has its strings judged by role, then meets the
 * rules of its kind. The schema pass must come first because it notes the values the player
 * ignores, which later passes skip. Team lists gather the teams whose bundles are checked after
 * the last document. Results for files are cached by path for the whole run, and the findings are
 * sorted at the end.
 */
#include "apps/club/validator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <thread>

#include <pugixml.hpp>

#include "apps/club/pictures.h"
#include "common/documents/club_document.h"
#include "common/ui_kit/html_color.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/render/image_codec.h"
#include "engine/video/ffmpeg_video.h"

namespace fs = std::filesystem;

namespace Terrace::Club {

namespace {

// Stands for the content host at the start of an address. Folder::OwnPath cuts it off to get the
// path of a file.
constexpr std::string_view kPlaceholder = "{{SERVICE_URL}}";
// 256 shifted by 20 bits is 268435456 bytes; ReadFile shifts back to print 256 MB.
constexpr std::uint64_t kMaxFileBytes = 256ull << 20;  // nothing a club ships is larger

// ---- Roles: what a string of a document is ------------------------------------------

enum class Role { Text, Picture, Link, Endpoint, Colour, Video, ScreenSet, Vector, PictureUnchanged };

// Ties a place in a document to what its string means. A pattern has to start with a slash, since
// Matches begins reading behind it.
struct RoleRule {
  std::string_view pattern;  // pointer segments; "*" one segment, a final "**" any depth
  Role role;
};

bool Matches(std::string_view pattern, const std::vector<std::string>& segments) {
  std::vector<std::string_view> parts;
  std::size_t start = 1;
  while (start <= pattern.size()) {
    const std::size_t slash = pattern.find('/', start);
    parts.push_back(pattern.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "**") return true;
    if (i >= segments.size()) return false;
    if (parts[i] == "*") continue;
    // "a|b" lists alternatives.
    bool any = false;
    std::string_view alternatives = parts[i];
    while (!alternatives.empty()) {
      const std::size_t bar = alternatives.find('|');
      // Without a further bar, substr takes the whole rest, which is the last alternative.
      if (alternatives.substr(0, bar) == segments[i]) any = true;
      if (bar == std::string_view::npos) break;
      alternatives.remove_prefix(bar + 1);
    }
    if (!any) return false;
  }
  return parts.size() == segments.size();
}

// The role of every string by its document path, first match wins; per document kind.
constexpr RoleRule kPenaltyRoles[] = {
    {"/global/**", Role::Text},
    {"/penalty/targetName", Role::Text},
    {"/penalty/scoreURL", Role::Endpoint},
    {"/penalty/leaderboard/endpoint", Role::Endpoint},
    {"/penalty/contestUrl", Role::Link},
    {"/penalty/color", Role::Colour},
    {"/penalty/club/**", Role::Text},
    {"/penalty/texts/**", Role::Text},
    {"/penalty/**", Role::Picture}};
// In this table whatever no rule above names is plain text, while the penalty table ends by
// calling the rest of /penalty a picture. A new penalty key that is not a picture therefore needs
// its own rule above that last one.
constexpr RoleRule kVotingRoles[] = {
    {"/global/**", Role::Text},
    {"/motm/primaryColors/text", Role::Colour},
    {"/motm/endpoints/*", Role::Endpoint},
    {"/motm/sponsorImage|sponsorImageInstructions|multipleWinners", Role::Picture},
    {"/motm/headlineArea/sponsorbar|sponsorbarLogo", Role::Picture},
    {"/motm/*/parentUrl", Role::ScreenSet},
    {"/motm/imagesToDownload/*", Role::Picture},
    {"/motm/rewards/*/regularPrizeUrl|grandPrizeUrl", Role::Link},
    {"/facepaint/popUp/privacyLink", Role::Link},
    {"/facepaint/popUp/popUpButtonColor", Role::Colour},
    {"/**", Role::Text}};
// The splash and instructions pictures have a role of their own, but the checks in this file treat
// it the same as Picture.
constexpr RoleRule kPortalRoles[] = {
    {"/global/**", Role::Text},
    {"/portal/skydomeImage|headline|generate|capture|walkThroughText|portalDoorTex", Role::Picture},
    {"/portal/skydomeVideo|hintScreenVideo|portalAnim", Role::Video},
    {"/portal/skydomeScale|skydomeRotation|hexParentScaleVector|hexParentRotationVector|hexParentPosition",
     Role::Vector},
    {"/portal/sponsor|bookATour/url", Role::Picture},
    {"/portal/sponsor|bookATour/cta", Role::Link},
    {"/portal/splash|instructions/parentUrl", Role::PictureUnchanged},
    {"/portal/hotspots/*/imageURL", Role::Picture},
    {"/portal/hotspots/*/websiteURL", Role::Link},
    {"/portal/hotspots/*/videoURL", Role::Video},
    {"/portal/hotspots/*/scale", Role::Vector},
    {"/portal/share/crest|banner", Role::Picture},
    {"/**", Role::Text}};
constexpr RoleRule kSeasonRoles[] = {
    {"/squad/*/image", Role::Picture},
    {"/matches|season/*/prize/prizeUrl", Role::Picture},
    {"/matches|season/*/prize/prizeClickthroughUrl", Role::Link},
    {"/**", Role::Text}};
constexpr RoleRule kClubRoles[] = {{"/palette/*", Role::Colour}, {"/**", Role::Text}};
constexpr RoleRule kTargetsRoles[] = {
    {"/targets/*/responses/*/metaData/playerImage", Role::Picture}, {"/**", Role::Text}};

// An unknown or empty kind gets no rules, and RoleOf then answers Text for each string.
std::span<const RoleRule> RulesOf(std::string_view kind) {
  if (kind == "penalty") return kPenaltyRoles;
  if (kind == "voting") return kVotingRoles;
  if (kind == "portal") return kPortalRoles;
  if (kind == "season") return kSeasonRoles;
  if (kind == "targets") return kTargetsRoles;
  if (kind == "club") return kClubRoles;
  return {};
}

// ---- The run -------------------------------------------------------------------------

std::string Join(const std::vector<std::string>& segments) {
  std::string out;
  for (const auto& s : segments) {
    out += '/';
    out += PointerSegment(s);
  }
  return out;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The detour over unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Counts the insertions, deletions and replacements that turn one word into the other, ignoring
// case. It keeps a single row of the usual table: Colour and color differ by 1. Schema uses it to
// suggest the key that was probably meant.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old value is saved before it is overwritten, as it is the diagonal neighbour for the
      // next column.
      const std::size_t up = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Names a value for a message. Long texts are cut to 40 bytes so that one wrong value does not
// swamp the finding.
std::string Describe(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Null: return "null";
    case Node::Kind::Bool: return node.boolean ? "true" : "false";
    case Node::Kind::Number: return "a number";
    case Node::Kind::String: return "the text \"" + (node.text.size() > 40 ? node.text.substr(0, 40) + "..." : node.text) + "\"";
    case Node::Kind::Array: return "a list";
    case Node::Kind::Object: return "an object";
  }
  return "a value";
}

// Words a schema type as an instruction to the writer of the document. A name not listed here
// comes back unchanged, which covers the "value" that TypeOf answers when it finds no type.
std::string Expected(std::string_view type) {
  if (type == "boolean") return "true or false (without quotes)";
  if (type == "integer") return "a whole number (without quotes)";
  if (type == "number") return "a number (without quotes)";
  if (type == "string") return "a text in double quotes";
  if (type == "array") return "a list in [ ]";
  if (type == "object") return "an object in { }";
  return std::string(type);
}

// What is known of one picture file. If it is absent, problem holds the reason it could not be
// read; if it is present, problem says why it is unusable. Width and height can be set even with a
// problem, as for a picture that is too large.
struct PictureFacts {
  bool present = false;
  std::string problem;  // "" when it decodes within the bound
  int width = 0, height = 0;
};

class Run {
 public:
  // Keeps references to both arguments, so they must outlive the run. A limit of 0 asks for the
  // default number of pixels.
  Run(ContentSource& source, const ValidateOptions& options) : source_(source), options_(options) {
    maxPixels_ = options.maxPixels ? options.maxPixels : kDefaultMaxPicturePixels;
  }

  // Runs the checks in the order they depend on: the documents first, because their team lists
  // tell Bundles which teams to expect. The sort is stable, so findings at one place stay in the
  // order they were made. Findings are moved out at the end, so an object serves for one call.
  std::vector<Finding> Go() {
    for (const auto& path : source_.Documents()) Document(path);
    Bundles();
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
      if (a.file != b.file) return a.file < b.file;
      if (a.place.line != b.place.line) return a.place.line < b.place.line;
      return a.place.column < b.place.column;
    });
    return std::move(findings_);
  }

 private:
  void Add(Severity severity, const std::string& pointer, Place place, std::string message) {
    findings_.push_back(Finding{file_, pointer, place, severity, std::move(message)});
  }
  void Error(const std::string& pointer, Place place, std::string message) {
    Add(Severity::Error, pointer, place, std::move(message));
  }
  void Warn(const std::string& pointer, Place place, std::string message) {
    Add(Severity::Warning, pointer, place, std::move(message));
  }

  // ---- Documents ----

  void Document(const std::string& path) {
    // Add stamps this name on each finding, so it has to be set before anything can be reported.
    file_ = path;
    std::string why;
    auto text = source_.Read(path, &why);
    if (!text) {
      Error("", Place{0, 0}, "cannot be read (" + why + ")");
      return;
    }
    if (EndsWith(path, ".xml")) return Xml(*text);
    if (EndsWith(path, "teams.txt")) return Teams(path, *text);
    // Folder lists only known names by itself, but a single target may have another ending; such a
    // file is read and then passed without a finding.
    if (!EndsWith(path, ".json")) return;
    ParseError error;
    auto root = ParseJson(*text, &error);
    if (!root) {
      Error("", error.place, "is not JSON: " + error.message + "; the player cannot read any of it");
      return;
    }
    if (root->kind != Node::Kind::Object) {
      Error("", root->place, "must be a JSON object { ... }; the player cannot read a " + std::string(TypeName(*root)));
      return;
    }
    // The club document is recognised by its path, the others by their top-level keys. With no
    // kind there is no schema and no special rule, yet addresses in the strings are still checked.
    kind_ = path == kClubDocumentPath ? "club" : KindOf(*root);
    // The pointers belong to one document. Left over from the previous one, they would silence
    // checks at the same pointer here.
    ignored_.clear();
    if (!kind_.empty()) {
      if (const Node* schema = SchemaFor(kind_)) {
        std::vector<std::string> segments;
        Schema(*root, *schema, segments);
      }
    }
    // Must follow the schema pass, which fills ignored_; otherwise a mistyped value would be
    // reported a second time for its content.
    std::vector<std::string> segments;
    Strings(*root, segments);
    if (kind_ == "penalty") Penalty(*root);
    if (kind_ == "voting") Voting(*root);
    if (kind_ == "portal") Portal(*root);
    if (kind_ == "season") Season(*root);
    if (kind_ == "targets") Targets(*root);
  }

  static std::string KindOf(const Node& root) {
    // The first key that fits decides, so a document with both penalty and motm is checked as
    // penalty only. A season needs two keys, as either alone would say too little.
    if (root.Find("penalty")) return "penalty";
    if (root.Find("motm")) return "voting";
    if (root.Find("portal")) return "portal";
    if (root.Find("squad") && root.Find("matches")) return "season";
    if (root.Find("targets")) return "targets";
    return "";
  }

  const Node* SchemaFor(const std::string& kind) {
    // Finds the schema of a kind and parses it once per run. The pointer stays good while other
    // schemas are added, because a std::map does not move its entries. A null result means the
    // document goes without a schema check.
    auto cached = schemas_.find(kind);
    if (cached != schemas_.end()) return &cached->second;
    for (const auto& built : options_.schemas ? *options_.schemas : PublishedSchemas()) {
      if (built.kind != kind) continue;
      std::string text = built.text;
      // A file of the same name in schemaDir replaces the built-in text; if it cannot be opened,
      // the built-in text is used.
      if (!options_.schemaDir.empty()) {
        std::ifstream in(fs::path(options_.schemaDir) / built.fileName, std::ios::binary);
        if (in) {
          std::ostringstream all;
          all << in.rdbuf();
          text = all.str();
        }
      }
      auto parsed = ParseJson(text);
      // A schema that does not parse is not cached and does not lead to a finding about the
      // document.
      if (!parsed) return nullptr;
      return &schemas_.emplace(kind, std::move(*parsed)).first->second;
    }
    return nullptr;
  }

  // ---- The schema: the subset of draft 2020-12 the record schemas use ----

  static bool TypeAllows(const Node& schema, const Node& value) {
    // Tests the type alone, not ranges or contents. A schema without a type accepts all values,
    // and a list of types accepts a value that fits one of them. A whole number also passes as
    // "number", but 2.5 does not pass as "integer".
    const Node* type = schema.Find("type");
    if (!type) return true;
    const std::string_view got = TypeName(value);
    auto one = [&](std::string_view want) {
      return want == got || (want == "number" && got == "integer");
    };
    if (type->kind == Node::Kind::String) return one(type->text);
    for (const auto& t : type->items) {
      if (t.kind == Node::Kind::String && one(t.text)) return true;
    }
    return false;
  }

  // Finds the one type name to tell the writer about. For anyOf with null and integer it skips
  // null and answers "integer", since null is not what the writer should put there.
  static std::string TypeOf(const Node& schema) {
    const Node* type = schema.Find("type");
    if (type && type->kind == Node::Kind::String) return type->text;
    if (const Node* any = schema.Find("anyOf")) {
      for (const auto& s : any->items) {
        std::string t = TypeOf(s);
        if (t != "null") return t;
      }
    }
    return "value";
  }

  // Checks a value and what lies below it. The segments describe the current position; each push
  // is undone after its recursive call, or the pointers of all later findings would be wrong.
  void Schema(const Node& value, const Node& schema, std::vector<std::string>& segments) {
    const std::string pointer = Join(segments);
    if (const Node* any = schema.Find("anyOf")) {
      // The first alternative whose type fits is the only one checked further. Two alternatives of
      // the same type would thus be judged by the first alone.
      for (const auto& s : any->items) {
        if (TypeAllows(s, value)) return Schema(value, s, segments);
      }
      Error(pointer, value.place, "is " + Describe(value) + ", but the player reads " + Expected(TypeOf(schema)) +
                                      " here and ignores this value: write " + Expected(TypeOf(schema)));
      ignored_.insert(pointer);
      return;
    }
    if (!TypeAllows(schema, value)) {
      // Noted so that Strings and CollectPictures leave this value alone. Reporting a bad address
      // inside a value the player does not read would only distract.
      ignored_.insert(pointer);
      const std::string want = TypeOf(schema);
      // Null is milder than a wrong type: the player takes it as a missing key, so it is only a
      // warning.
      if (value.kind == Node::Kind::Null) {
        Warn(pointer, value.place, "is null, which the player reads as absent (the default is kept): write " +
                                       Expected(want) + " or leave the key out");
      } else {
        std::string hint;
        // For the usual slips the message says what to change: "5" where 5 is wanted should lose
        // its quotes, and 2.5 for a whole number its decimals.
        if (value.kind == Node::Kind::String && (want == "integer" || want == "number")) hint = " (take the quotes off)";
        if (want == "integer" && value.kind == Node::Kind::Number) hint = " (no decimal part)";
        Error(pointer, value.place, "is " + Describe(value) + ", but the player reads " + Expected(want) +
                                        " here and ignores this value, keeping its default: write " + Expected(want) +
                                        hint);
      }
      return;
    }
    if (value.kind == Node::Kind::Number) {
      const Node* minimum = schema.Find("minimum");
      const Node* maximum = schema.Find("maximum");
      // Both bounds are allowed values themselves, and either may be missing from the schema.
      if ((minimum && value.number < minimum->number) || (maximum && value.number > maximum->number)) {
        Error(pointer, value.place, "is out of range for the player (it ignores the value): keep it between " +
                                        (minimum ? std::to_string(static_cast<long long>(minimum->number)) : "") +
                                        " and " +
                                        (maximum ? std::to_string(static_cast<long long>(maximum->number)) : ""));
      }
    }
    if (value.kind == Node::Kind::Array) {
      if (const Node* items = schema.Find("items")) {
        for (std::size_t i = 0; i < value.items.size(); ++i) {
          segments.push_back(std::to_string(i));
          Schema(value.items[i], *items, segments);
          segments.pop_back();
        }
      }
    }
    if (value.kind == Node::Kind::Object) {
      const Node* properties = schema.Find("properties");
      const Node* additional = schema.Find("additionalProperties");
      for (const auto& m : value.members) {
        segments.push_back(m.key);
        // Three cases follow: a listed key is checked by its own schema; an unlisted one is
        // reported when additionalProperties is false; and when that is an object, it is the
        // schema for each unlisted key. With none of these the key passes without a word.
        const Node* sub = properties ? properties->Find(m.key) : nullptr;
        if (sub) {
          Schema(m.value, *sub, segments);
        } else if (additional && additional->kind == Node::Kind::Bool && !additional->boolean) {
          std::string best;
          // Starting at 3 means that only names at most two edits away are suggested; colr leads
          // to color at distance 1, while a quite different word gets the general advice. When two
          // names are equally near, the one listed first is kept.
          std::size_t bestDistance = 3;
          if (properties) {
            for (const auto& p : properties->members) {
              const std::size_t d = EditDistance(m.key, p.key);
              if (d < bestDistance || (d == bestDistance && best.empty() && Lower(m.key) == Lower(p.key))) {
                bestDistance = d;
                best = p.key;
              }
            }
          }
          // Only the key itself is noted, yet everything below it is skipped too, because Strings
          // stops here and does not descend. The finding points at the key, not at its value.
          ignored_.insert(Join(segments));
          Warn(Join(segments), m.keyPlace,
               "is not a key the player knows, so it is ignored" +
                   (best.empty() ? std::string(": remove it or correct its name")
                                 : ": did you mean \"" + best + "\"? Rename it (or remove it)"));
        } else if (additional && additional->kind == Node::Kind::Object) {
          Schema(m.value, *additional, segments);
        }
        segments.pop_back();
      }
    }
  }

  // ---- Every string by its role ----

  Role RoleOf(const std::vector<std::string>& segments) const {
    // The tables are read from the top and the first match ends the search, so a narrow rule only
    // works above a wider one.
    for (const auto& rule : RulesOf(kind_)) {
      if (Matches(rule.pattern, segments)) return rule.role;
    }
    return Role::Text;
  }

  // Visits the strings of a document, keeping the path to each one so that String can look up its
  // role. The segments are pushed and popped in pairs, as in Schema.
  void Strings(const Node& value, std::vector<std::string>& segments) {
    if (!ignored_.empty() && ignored_.count(Join(segments))) return;  // the player never reads it
    if (value.kind == Node::Kind::String) {
      String(value, segments);
    } else if (value.kind == Node::Kind::Array) {
      for (std::size_t i = 0; i < value.items.size(); ++i) {
        segments.push_back(std::to_string(i));
        Strings(value.items[i], segments);
        segments.pop_back();
      }
    } else if (value.kind == Node::Kind::Object) {
      for (const auto& m : value.members) {
        segments.push_back(m.key);
        Strings(m.value, segments);
        segments.pop_back();
      }
    }
  }

  static bool LooksLikeAddress(std::string_view text) {
    return text.starts_with(kPlaceholder) || text.starts_with("http://") || text.starts_with("https://") ||
           text.starts_with("www.") || text.starts_with("ftp://") || text.starts_with("file:");
  }

  // Judged by the ending alone, in upper or lower case; the content of the file is checked later.
  static bool IsPictureName(std::string_view text) {
    const std::string lower = Lower(text);
    return EndsWith(lower, ".png") || EndsWith(lower, ".jpg") || EndsWith(lower, ".jpeg");
  }
  static bool IsVideoName(std::string_view text) {
    const std::string lower = Lower(text);
    return EndsWith(lower, ".mp4") || EndsWith(lower, ".webm") || EndsWith(lower, ".mov") || EndsWith(lower, ".mkv");
  }

  // Sends a string to the check its role calls for. Empty strings are allowed in most roles, as
  // they mean that nothing was filled in; for a colour an empty string still earns a warning.
  void String(const Node& value, const std::vector<std::string>& segments) {
    const std::string pointer = Join(segments);
    const std::string& text = value.text;
    Role role = RoleOf(segments);
    if (kind_.empty() && LooksLikeAddress(text)) {
      // A document without a schema: judge its addresses by what they name.
      role = IsPictureName(text) ? Role::Picture : IsVideoName(text) ? Role::Video : Role::Link;
    }
    switch (role) {
      case Role::Text:
        // Even a plain text is checked if it is an address, so a link in an unexpected place still
        // gets looked at.
        if (LooksLikeAddress(text)) Address(value, pointer, /*mustExist=*/true);
        return;
      case Role::Colour:
        if (!text.empty() && !ParseHtmlColor(text)) {
          Error(pointer, value.place,
                "\"" + text + "\" is not a colour the player reads: write #RRGGBB, #RRGGBBAA, #RGB, #RGBA or a colour name");
        } else if (text.empty()) {
          Warn(pointer, value.place,
               kind_ == "club" ? "is empty, so the neutral look's colour stays: give the club's colour as #RRGGBB"
                               : "is empty, so the authored colour stays: give the club's colour as #RRGGBB");
        }
        return;
      case Role::Vector: Vector(value, pointer); return;
      // Only the form of the address is checked, because an endpoint need not have a file behind
      // it.
      case Role::Endpoint:
        if (!text.empty()) Address(value, pointer, /*mustExist=*/false);
        return;
      case Role::Link:
        if (!text.empty()) Address(value, pointer, /*mustExist=*/true);
        return;
      case Role::Picture:
      case Role::PictureUnchanged:
        if (text.empty()) return;  // an empty slot: the feature leaves it hidden
        // The file is not asked for in Address, because Picture does that itself with a fuller
        // message; doing both would report one missing picture twice. The same holds for videos
        // and picture sets.
        if (auto path = Address(value, pointer, /*mustExist=*/false)) Picture(value, pointer, *path);
        return;
      case Role::Video:
        if (text.empty()) return;
        if (auto path = Address(value, pointer, /*mustExist=*/false)) Video(value, pointer, *path);
        return;
      case Role::ScreenSet:
        if (text.empty()) return;
        if (auto path = Address(value, pointer, /*mustExist=*/false)) ScreenSet(value, pointer, *path);
        return;
    }
  }

  // The URL path on the content host, or nullopt (external, or a finding was made).
  std::optional<std::string> Address(const Node& value, const std::string& pointer, bool mustExist) {
    // Sorts an address into a path on the content host, an outside link or a mistake. When
    // mustExist is set and the file is missing, the finding is made but the path is still
    // returned; the callers that set it do not use the result.
    const std::string& text = value.text;
    if (auto own = source_.OwnPath(text)) {
      // Catches a missing slash after the placeholder: {{SERVICE_URL}}images/a.png leaves
      // images/a.png, which would run into the host name.
      if (own->empty() || (*own)[0] != '/') {
        Error(pointer, value.place, "\"" + text + "\" needs a / after " + std::string(kPlaceholder) +
                                        ": write " + std::string(kPlaceholder) + "/path/on/the/host");
        return std::nullopt;
      }
      if (mustExist) {
        std::string why;
        std::string path = *own;
        // A query or fragment is no part of the file name, so /a/b.html?x=1 is looked up as
        // /a/b.html. The path handed back keeps it.
        const std::size_t query = path.find_first_of("?#");
        if (query != std::string::npos) path.resize(query);
        if (!Exists(path, &why)) {
          Error(pointer, value.place, "points at " + path + ", which is not on the content host (" + why +
                                          "): add the file or correct the address");
        }
      }
      return own;
    }
    if (text.starts_with("http://") || text.starts_with("https://")) {
      const std::size_t hostStart = text.find("://") + 3;
      if (hostStart >= text.size() || text[hostStart] == '/' || text.find_first_of(" \t\"<>") != std::string::npos) {
        Error(pointer, value.place, "\"" + text + "\" is not a valid address: write https://host/path without spaces");
      }
      return std::nullopt;  // a link elsewhere: allowed, not fetched
    }
    if (text.starts_with("www.")) {
      Error(pointer, value.place, "\"" + text + "\" has no scheme, so the phone cannot open it: write https://" + text);
    } else {
      Error(pointer, value.place, "\"" + text + "\" is not an address the player opens: write " +
                                      std::string(kPlaceholder) + "/path for a file on the content host, or an https:// link");
    }
    return std::nullopt;
  }

  bool Exists(const std::string& path, std::string* why) {
    // Remembers, for each path, why it cannot be read; an empty reason means that it can. Many
    // strings may name one file, and each real lookup reads the whole of it.
    auto it = exists_.find(path);
    if (it != exists_.end()) {
      *why = it->second;
      return it->second.empty();
    }
    std::string reason;
    const bool present = source_.Read(path, &reason).has_value();
    // An absent file must never be stored with an empty reason, or the next lookup would take it
    // as present.
    exists_[path] = present ? "" : (reason.empty() ? "missing" : reason);
    *why = exists_[path];
    return present;
  }

  // Reads and decodes a picture once and answers from the cache afterwards. The reference remains
  // valid when more pictures are added, because std::map keeps its entries in place; ButtonPairs
  // relies on that when it holds two at once.
  const PictureFacts& Facts(const std::string& path) {
    auto it = pictures_.find(path);
    if (it != pictures_.end()) return it->second;
    PictureFacts facts;
    std::string why;
    auto bytes = source_.Read(path, &why);
    if (!bytes) {
      facts.problem = why;
    } else {
      facts.present = true;
      const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
      // The header is asked first, so a picture that is too large is turned down without the
      // memory and time its decoding would take.
      if (auto size = PictureSize(span)) {
        facts.width = size->first;
        facts.height = size->second;
        // Multiplied in 64 bits: 50000x50000 is 2500000000, more than a 32-bit int can hold.
        if (static_cast<std::uint64_t>(facts.width) * static_cast<std::uint64_t>(facts.height) > maxPixels_) {
          facts.problem = "is " + std::to_string(facts.width) + "x" + std::to_string(facts.height) +
                          " pixels, more than the player decodes (" + std::to_string(maxPixels_) + " pixels)";
        }
      }
      // A picture whose header gave no size still comes here, and the decoder gets the same pixel
      // limit. Its width and height replace those from the header.
      if (facts.problem.empty()) {
        ImageDecodeLimits limits;
        limits.maxPixels = maxPixels_;
        auto decoded = DecodeImage(span, limits);
        if (!decoded) {
          facts.problem = "does not decode (" + decoded.ErrorText() + ")";
        } else {
          facts.width = decoded.Value()->Width();
          facts.height = decoded.Value()->Height();
        }
      }
    }
    return pictures_.emplace(path, std::move(facts)).first->second;
  }

  // nullptr when a finding was made.
  const PictureFacts* Picture(const Node& value, const std::string& pointer, const std::string& path) {
    // Makes a finding at the string that names the picture. The facts are shared between strings,
    // so a broken picture named in three places is reported at all three.
    const PictureFacts& facts = Facts(path);
    if (!facts.present) {
      Error(pointer, value.place, "names the picture " + path + ", which is not on the content host (" + facts.problem +
                                      "): add the picture or correct the address");
      return nullptr;
    }
    if (!facts.problem.empty()) {
      // Tells a picture that is too large from one that does not decode by the first word Facts
      // puts in the problem. Changing that wording there would lead to the wrong advice here.
      if (facts.problem.starts_with("is ")) {
        Error(pointer, value.place, "names the picture " + path + ", which " + facts.problem +
                                        ": make it smaller (the slot stays empty as it is)");
      } else {
        Error(pointer, value.place, "names the picture " + path + ", which " + facts.problem +
                                        ": save it again as PNG or JPEG");
      }
      return nullptr;
    }
    return &facts;
  }

  void ScreenSet(const Node& value, const std::string& pointer, const std::string& folder) {
    // The names are appended as they are, so without the final slash /a/set would become
    // /a/setiphonex.png.
    if (!EndsWith(folder, "/")) {
      Error(pointer, value.place, "is a picture folder and must end with /: the player appends \"iphonex.png\" and the other names to it");
      return;
    }
    // Each bucket's file: present, decodable and shaped for its screens (width / height).
    struct Bucket {
      const char* stem;
      float low, high;
    };
    // A 1125x2436 picture has the ratio 0.462 and fits iphonex; 1536x2048 gives 0.75 and fits
    // ipad. The ranges of different names overlap, so one picture may suit several of them.
    static const Bucket kBuckets[] = {{"iphonex", 0.40f, 0.50f},  {"iphone6p7p", 0.50f, 0.5625f},
                                      {"iphone67", 0.54f, 0.58f}, {"iphone5", 0.54f, 0.60f},
                                      {"iphone4", 0.62f, 0.70f},  {"ipad", 0.70f, 0.80f},
                                      {"android", 0.54f, 0.58f}};
    for (const auto& bucket : kBuckets) {
      const std::string path = folder + bucket.stem + ".png";
      const PictureFacts& facts = Facts(path);
      if (!facts.present) {
        Error(pointer, value.place, "is a picture set without " + path + " (" + facts.problem +
                                        "): phones of that shape would show nothing; add the picture");
        // Goes on with the next name, so one run reports all the gaps of a set.
        continue;
      }
      if (!facts.problem.empty()) {
        Error(pointer, value.place, "is a picture set whose " + path + " " + facts.problem + ": replace it");
        continue;
      }
      const float ratio = facts.height > 0 ? float(facts.width) / float(facts.height) : 0;
      // The small margin forgives rounding to whole pixels: the iphonex range of 0.40 to 0.50 in
      // effect reaches from 0.395 to 0.505. A wrong shape is only a warning, as the picture still
      // shows, stretched.
      if (ratio < bucket.low - 0.005f || ratio > bucket.high + 0.005f) {
        char shape[32];
        std::snprintf(shape, sizeof shape, "%.3f", ratio);
        Warn(pointer, value.place, "is a picture set whose " + path + " is " + std::to_string(facts.width) + "x" +
                                       std::to_string(facts.height) + " (width/height " + shape +
                                       "), not shaped for " + bucket.stem + " screens: it will be stretched; redraw it");
      }
    }
  }

  void Video(const Node& value, const std::string& pointer, const std::string& path) {
    // Checks that the video exists and, if the options ask for it, that it really starts playing.
    // The second part can take seconds, so its result is kept per path.
    std::string why;
    if (!Exists(path, &why)) {
      Error(pointer, value.place, "names the video " + path + ", which is not on the content host (" + why +
                                      "): add the video or correct the address");
      return;
    }
    if (!options_.checkVideos) return;
    auto cached = videos_.find(path);
    if (cached == videos_.end()) {
      FfmpegVideoSourceFactory factory;
      auto video = factory.Open(source_.VideoLocation(path));
      std::string problem;
      // The video gets ready in the background, so it is polled until it is ready, reports an
      // error or 20 seconds have passed. The steady clock is not disturbed when the system time is
      // set.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (video && !video->Ready() && video->Error().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      // A null video has to be ruled out first, as the tests after it use the object. The size is
      // read only once the video is ready.
      if (!video) {
        problem = "cannot be opened";
      } else if (!video->Error().empty()) {
        problem = "does not play (" + video->Error() + ")";
      } else if (!video->Ready()) {
        problem = "gives no first frame within 20 seconds";
      } else if (video->Width() <= 0 || video->Height() <= 0 || video->Width() > 4096 || video->Height() > 4096 ||
                 static_cast<std::uint64_t>(video->Width()) * static_cast<std::uint64_t>(video->Height()) > maxPixels_) {
        problem = "is " + std::to_string(video->Width()) + "x" + std::to_string(video->Height()) +
                  ", larger than the player shows (4096 pixels a side)";
      }
      // An empty problem means that the video plays. It is stored as well, so a good video is not
      // opened again.
      cached = videos_.emplace(path, problem).first;
    }
    if (!cached->second.empty()) {
      Error(pointer, value.place, "names the video " + path + ", which " + cached->second + ": encode it again as H.264 MP4 within 4096x4096");
    }
  }

  void Vector(const Node& value, const std::string& pointer) {
    if (value.text.empty()) return;
    int parts = 0;
    std::string_view rest = value.text;
    bool ok = true;
    // Cuts the text at its commas and lets strtof read each piece. In "1.5, 1.5, 1.5" the blank
    // before a number is skipped by strtof, and one behind it is accepted by the test below.
    // "1.5;1.5;1.5" is a single piece that stops at the semicolon and fails.
    while (true) {
      const std::size_t comma = rest.find(',');
      std::string piece(rest.substr(0, comma));
      char* end = nullptr;
      std::strtof(piece.c_str(), &end);
      // No digits read, or something other than a blank behind the number, makes the piece
      // invalid; so does an empty piece, as in "1,,2".
      if (piece.empty() || end == piece.c_str() || (end && *end != '\0' && *end != ' ')) ok = false;
      ++parts;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (!ok || parts < 3) {
      Error(pointer, value.place, "\"" + value.text + "\" is not three numbers: write x,y,z with . as the decimal point (for example 1.5,1.5,1.5)");
    }
  }

  // ---- Language blocks ----

  // Every block under `parent` named in `codes` holds every text that another holds.
  void Languages(const Node& parent, const std::string& parentPointer, const std::vector<std::string>& codes,
                 bool requireBlocks) {
    // Works in two passes: first it gathers the keys that have a text in at least one language,
    // then it asks each language for all of them. If en has "vote" and es does not, the finding is
    // at es. A text left empty in every language is not asked for.
    std::vector<std::string> keys;
    for (const auto& code : codes) {
      const Node* block = parent.Find(code);
      if (!block || block->kind != Node::Kind::Object) continue;
      for (const auto& m : block->members) {
        if (m.value.kind == Node::Kind::String && !m.value.text.empty() &&
            std::find(keys.begin(), keys.end(), m.key) == keys.end()) {
          keys.push_back(m.key);
        }
      }
    }
    // With no text in any language there is nothing to compare, so missing blocks are not reported
    // either.
    if (keys.empty()) return;
    for (const auto& code : codes) {
      const Node* block = parent.Find(code);
      const std::string pointer = parentPointer + "/" + code;
      if (!block || block->kind != Node::Kind::Object) {
        if (requireBlocks) {
          // A block that is not there has no place of its own, so the finding points at its
          // parent.
          Error(pointer, parent.place, "is missing: fans who use \"" + code + "\" would see empty labels; add the \"" +
                                           code + "\" block with every text the other languages have");
        }
        continue;
      }
      for (const auto& key : keys) {
        const Node* text = block->Find(key);
        if (!text || text->kind != Node::Kind::String) {
          Error(pointer, block->place, "has no text \"" + key + "\", which the other languages have: add \"" + key +
                                           "\" in " + code + " (fans of this language would see an empty label)");
        } else if (text->text.empty()) {
          // The key is there but empty, so this finding can point at the exact text instead of the
          // block.
          Error(pointer + "/" + PointerSegment(key), text->place,
                "is empty, but the other languages have this text: write it in " + code);
        }
      }
    }
  }

  // ---- Per document ----

  void Penalty(const Node& root) {
    const Node* penalty = root.Find("penalty");
    if (!penalty || penalty->kind != Node::Kind::Object) return;
    ButtonPairs(*penalty, "/penalty");
    // The menu waits for this many downloaded pictures, counted once per address.
    const Node* total = penalty->Find("totalNumberOfImages");
    if (!total || total->kind != Node::Kind::Number || !total->integral) return;
    // A set, so a picture used in two slots counts once, as the game counts by address. The
    // addresses are compared as written.
    std::set<std::string> pictures;
    std::vector<std::string> segments = {"penalty"};
    CollectPictures(*penalty, segments, pictures);
    const auto count = static_cast<double>(pictures.size());
    // Too high a number is an error, since the menu would wait for a picture that never comes; too
    // low a number is a warning. With 12 different pictures, 14 gives the error, 10 the warning
    // and 12 neither.
    if (total->number > count) {
      Error("/penalty/totalNumberOfImages", total->place,
            "waits for " + Number(total->number) + " pictures, but the document names " + Number(count) +
                " different ones, so the menu never shows: set it to " + Number(count));
    } else if (total->number < count) {
      Warn("/penalty/totalNumberOfImages", total->place,
           "is " + Number(total->number) + ", but the document names " + Number(count) +
               " different pictures: the menu shows before the last of them and they pop in later; set it to " +
               Number(count));
    }
  }

  void CollectPictures(const Node& node, std::vector<std::string>& segments, std::set<std::string>& out) {
    // Pictures under ignored keys must not count, or the suggested total would be one the game
    // cannot reach.
    if (ignored_.count(Join(segments))) return;  // mistyped or unknown: the game never reads it
    if (node.kind == Node::Kind::String) {
      const Role role = RoleOf(segments);
      if ((role == Role::Picture || role == Role::PictureUnchanged) && !node.text.empty()) out.insert(node.text);
    } else if (node.kind == Node::Kind::Object) {
      for (const auto& m : node.members) {
        segments.push_back(m.key);
        CollectPictures(m.value, segments, out);
        segments.pop_back();
      }
    }
  }

  // A button's normal and tapped looks must be the same size, or the button jumps.
  void ButtonPairs(const Node& node, const std::string& pointer) {
    // Looks at this object for a normal and tap pair, then at its members, so buttons are found at
    // whatever depth of nested objects they sit.
    if (node.kind != Node::Kind::Object) return;
    const Node* normal = node.Find("normal");
    const Node* tap = node.Find("tap");
    if (normal && tap && normal->kind == Node::Kind::String && tap->kind == Node::Kind::String) {
      auto a = source_.OwnPath(normal->text);
      auto b = source_.OwnPath(tap->text);
      if (a && b) {
        const PictureFacts& fa = Facts(*a);
        const PictureFacts& fb = Facts(*b);
        // Missing or broken pictures are left out because the string checks already report them;
        // here only two good pictures are compared.
        if (fa.present && fb.present && fa.problem.empty() && fb.problem.empty() &&
            (fa.width != fb.width || fa.height != fb.height)) {
          Warn(pointer + "/tap", tap->place,
               "is " + std::to_string(fb.width) + "x" + std::to_string(fb.height) + " but the normal look is " +
                   std::to_string(fa.width) + "x" + std::to_string(fa.height) +
                   ": draw both looks of a button at one size, or the button changes size when tapped");
        }
      }
    }
    for (const auto& m : node.members) ButtonPairs(m.value, pointer + "/" + PointerSegment(m.key));
  }

  void Voting(const Node& root) {
    // The languages are given by name, since their blocks lie next to other keys of motm and popUp
    // and could not be told apart by their type.
    static const std::vector<std::string> codes = {"en", "es", "ca", "eu"};
    if (const Node* motm = root.Find("motm")) Languages(*motm, "/motm", codes, true);
    if (const Node* fp = root.Find("facepaint")) {
      if (const Node* popUp = fp->Find("popUp")) Languages(*popUp, "/facepaint/popUp", codes, true);
    }
  }

  void Portal(const Node& root) {
    const Node* portal = root.Find("portal");
    if (!portal) return;
    if (const Node* sky = portal->Find("skydomeImage"); sky && sky->kind == Node::Kind::String && !sky->text.empty()) {
      if (auto path = source_.OwnPath(sky->text)) {
        const PictureFacts& f = Facts(*path);
        // The width has to be exactly twice the height: 4096x2048 passes, 4096x2160 is reported. A
        // picture that is missing or does not decode is left to the string checks.
        if (f.present && f.problem.empty() && f.width != 2 * f.height) {
          Warn("/portal/skydomeImage", sky->place, "is " + std::to_string(f.width) + "x" + std::to_string(f.height) +
                                                       ": a 360 picture is twice as wide as it is high (for example 4096x2048), or the view is stretched");
        }
      }
    }
    if (const Node* hotspots = portal->Find("hotspots"); hotspots && hotspots->kind == Node::Kind::Array) {
      for (std::size_t i = 0; i < hotspots->items.size(); ++i) {
        const Node& h = hotspots->items[i];
        const std::string pointer = "/portal/hotspots/" + std::to_string(i);
        auto type = h.String("contentType");
        if (!type) continue;
        // Maps each kind of hotspot to the key that holds its address: a "video" without videoURL
        // is reported even if it has an imageURL.
        constexpr std::pair<std::string_view, std::string_view> kNeeds[] = {
            {"image", "imageURL"}, {"video", "videoURL"}, {"website", "websiteURL"}};
        const auto need = std::find_if(std::begin(kNeeds), std::end(kNeeds),
                                       [&](const auto& n) { return n.first == *type; });
        if (need == std::end(kNeeds)) {
          // An empty contentType is passed over, while a word not in the table is an error.
          if (!type->empty()) {
            Error(pointer + "/contentType", h.Find("contentType")->place,
                  "\"" + std::string(*type) + "\" is not a hotspot kind: write \"image\", \"video\" or \"website\"");
          }
          continue;
        }
        auto url = h.String(need->second);
        if (!url || url->empty()) {
          // The article is pieced together from "is a" and either "n " or a blank, giving "an
          // image" but "a video".
          Error(pointer, h.place, "is a" + std::string(*type == "image" ? "n " : " ") + std::string(*type) +
                                      " hotspot without \"" + std::string(need->second) + "\": add it, or the hotspot opens nothing");
        }
        // Both ends of the range are allowed, so 0 and 1 pass and 1.01 does not.
        for (const char* axis : {"u", "v"}) {
          const Node* n = h.Find(axis);
          if (n && n->kind == Node::Kind::Number && (n->number < 0 || n->number > 1)) {
            Error(pointer + "/" + axis, n->place, "is outside 0..1: a hotspot's position is a texture coordinate of the 360 picture");
          }
        }
      }
    }
  }

  void Season(const Node& root) {
    static const std::vector<std::string> codes = {"es", "en", "ca", "eu"};
    // Checks that the references inside a season hold together. Positions are read before the
    // squad, the squad before the votes and the votes before the fans, because each step looks up
    // names gathered by the one before.
    std::set<std::string> squad;
    std::set<std::string> positions;
    if (const Node* p = root.Find("positions"); p && p->kind == Node::Kind::Object) {
      for (const auto& m : p->members) {
        positions.insert(m.key);
        FixedLanguages(m.value, "/positions/" + PointerSegment(m.key), codes);
      }
    }
    if (const Node* s = root.Find("squad"); s && s->kind == Node::Kind::Array) {
      for (std::size_t i = 0; i < s->items.size(); ++i) {
        const Node& player = s->items[i];
        const std::string pointer = "/squad/" + std::to_string(i);
        auto id = player.String("id");
        if (!id || id->empty()) {
          // Nothing can refer to a player without an id, so the other checks are skipped for this
          // entry.
          Error(pointer, player.place, "has no \"id\": give every player of the squad a unique id");
          continue;
        }
        // insert reports false when the id is already known, which makes the later of two equal
        // ids the one reported.
        if (!squad.insert(std::string(*id)).second) {
          Error(pointer + "/id", player.Find("id")->place, "\"" + std::string(*id) + "\" is a second player with this id: ids must be unique");
        }
        // Without any listed positions the test is left out, or each player with a position would
        // be reported.
        if (auto position = player.String("position"); position && !positions.empty() && !positions.count(std::string(*position))) {
          Error(pointer + "/position", player.Find("position")->place,
                "\"" + std::string(*position) + "\" is not one of the positions: use a key of /positions");
        }
      }
    }
    // Filled from both lists below and then used to judge the fans' votes.
    std::map<std::string, std::set<std::string>> candidates;  // target -> player ids
    for (const char* list : {"matches", "season"}) {
      const Node* targets = root.Find(list);
      if (!targets || targets->kind != Node::Kind::Array) continue;
      // Starts empty for each list, so the first season vote is not compared with the last match.
      const Node* previous = nullptr;
      std::string previousPointer;
      for (std::size_t i = 0; i < targets->items.size(); ++i) {
        const Node& t = targets->items[i];
        const std::string pointer = std::string("/") + list + "/" + std::to_string(i);
        const std::string name(t.String("targetName").value_or(""));
        if (const Node* title = t.Find("title")) FixedLanguages(*title, pointer + "/title", codes);
        const Node* start = t.Find("startHours");
        const Node* end = t.Find("endHours");
        // The comparisons below need two numbers. Entries without them are skipped here and are
        // not remembered as the previous match.
        const bool timed = start && end && start->kind == Node::Kind::Number && end->kind == Node::Kind::Number;
        if (timed && end->number <= start->number) {
          Error(pointer + "/endHours", end->place, "ends before it starts (endHours " + Number(end->number) +
                                                       " is not after startHours " + Number(start->number) +
                                                       "): voting would never open; put the end after the start");
        }
        // Matches run one after another; the season's votes may span them.
        if (timed && previous && std::string_view(list) == "matches") {
          // Only entries with both times are remembered, so these lookups cannot come back empty.
          // After a match from 10 to 14, a start at 8 is a warning about the order, a start at 12
          // an error for overlapping, and a start at 14 is fine.
          const Node* pStart = previous->Find("startHours");
          const Node* pEnd = previous->Find("endHours");
          if (start->number < pStart->number) {
            Warn(pointer + "/startHours", start->place, "starts before the match listed above it (" + previousPointer +
                                                            "): list the matches in the order they are played");
          } else if (start->number < pEnd->number) {
            Error(pointer + "/startHours", start->place, "starts before the voting of " + previousPointer +
                                                             " ends (endHours " + Number(pEnd->number) +
                                                             "): two matches would be open at once; start it at or after that end");
          }
        }
        if (timed) {
          previous = &t;
          previousPointer = pointer;
        }
        // Creates the entry even when the vote has no players, so a fan's vote for it is reported
        // for the candidate and not as an unknown vote. Votes that share a name share their
        // candidates.
        std::set<std::string>& mine = candidates[name];
        if (const Node* players = t.Find("players"); players && players->kind == Node::Kind::Array) {
          for (std::size_t j = 0; j < players->items.size(); ++j) {
            const Node& p = players->items[j];
            if (p.kind != Node::Kind::String) continue;
            // Added before the squad is checked, so an id missing from the squad is reported once
            // and not again for its vote counts.
            mine.insert(p.text);
            if (!squad.count(p.text)) {
              Error(pointer + "/players/" + std::to_string(j), p.place, "\"" + p.text +
                        "\" is not in the squad: add the player to /squad or use the id of a squad player");
            }
          }
        }
        if (const Node* votes = t.Find("votes"); votes && votes->kind == Node::Kind::Object) {
          for (const auto& v : votes->members) {
            if (!mine.count(v.key)) {
              Error(pointer + "/votes/" + PointerSegment(v.key), v.keyPlace,
                    "counts votes for \"" + v.key + "\", who is not a candidate of this vote: add the id to \"players\" or remove the count");
            }
          }
        }
      }
    }
    // A fan's votes pair the name of a match or season vote with a player id. First the name has
    // to be known, then the player has to be one of its candidates.
    if (const Node* fans = root.Find("fans"); fans && fans->kind == Node::Kind::Array) {
      for (std::size_t i = 0; i < fans->items.size(); ++i) {
        const Node* votes = fans->items[i].Find("votes");
        if (!votes || votes->kind != Node::Kind::Object) continue;
        for (const auto& v : votes->members) {
          const std::string pointer = "/fans/" + std::to_string(i) + "/votes/" + PointerSegment(v.key);
          auto target = candidates.find(v.key);
          if (target == candidates.end()) {
            Error(pointer, v.keyPlace, "is a vote for \"" + v.key + "\", which is no match or season vote: use a targetName of /matches or /season");
          } else if (v.value.kind == Node::Kind::String && !target->second.count(v.value.text)) {
            Error(pointer, v.value.place, "\"" + v.value.text + "\" is not a candidate of " + v.key +
                                              ": pick one of that vote's \"players\"");
          }
        }
      }
    }
  }

  // Prints a number as a person would write it: %g turns 24.0 into 24 and keeps 1.5. It shows six
  // significant digits.
  static std::string Number(double value) {
    char out[32];
    std::snprintf(out, sizeof out, "%g", value);
    return out;
  }

  // A text in fixed languages: every one present and written.
  void FixedLanguages(const Node& block, const std::string& pointer, const std::vector<std::string>& codes) {
    // Stricter than Languages: each code is required even if no language has a text yet. It serves
    // titles and position names, where the languages sit directly in the block. A block that is
    // not an object is passed over here.
    if (block.kind != Node::Kind::Object) return;
    for (const auto& code : codes) {
      const Node* text = block.Find(code);
      if (!text || text->kind != Node::Kind::String) {
        Error(pointer, block.place, "has no \"" + code + "\" text: add it (fans who use " + code + " would see nothing)");
      } else if (text->text.empty()) {
        Error(pointer + "/" + code, text->place, "is empty: write the " + code + " text");
      }
    }
  }

  void Targets(const Node& root) {
    const Node* targets = root.Find("targets");
    if (!targets || targets->kind != Node::Kind::Array) return;
    for (std::size_t i = 0; i < targets->items.size(); ++i) {
      const Node& t = targets->items[i];
      // An endTime of 0 is not compared with the start, and equal times are accepted.
      const Node* start = t.Find("startTime");
      const Node* end = t.Find("endTime");
      if (start && end && start->kind == Node::Kind::Number && end->kind == Node::Kind::Number &&
          end->number != 0 && end->number < start->number) {
        Error("/targets/" + std::to_string(i) + "/endTime", end->place,
              "ends before it starts: put endTime (milliseconds since 1970) after startTime");
      }
    }
  }

  // ---- Face paint texts and team lists ----

  void Xml(const std::string& text) {
    // Checks the face paint texts, which are attributes of the Language elements, for the same
    // gaps that Languages looks for in JSON.
    pugi::xml_document doc;
    const auto result = doc.load_buffer(text.data(), text.size());
    // Turns a byte offset into line and column by counting from the start. Bytes of the form
    // 10xxxxxx continue a UTF-8 character and are not counted, so an accented letter of two bytes
    // moves the column by one.
    auto placeOf = [&](std::ptrdiff_t offset) {
      Place p;
      for (std::ptrdiff_t i = 0; i < offset && i < static_cast<std::ptrdiff_t>(text.size()); ++i) {
        if (text[static_cast<std::size_t>(i)] == '\n') {
          ++p.line;
          p.column = 1;
        } else if ((static_cast<unsigned char>(text[static_cast<std::size_t>(i)]) & 0xC0) != 0x80) {
          ++p.column;
        }
      }
      return p;
    };
    if (!result) {
      Error("", placeOf(result.offset), std::string("is not well-formed XML: ") + result.description());
      return;
    }
    const pugi::xml_node languages = doc.child("Languages");
    if (!languages) {
      Error("", Place{1, 1}, "has no <Languages> element: the face paint texts are read from its <Language> children");
      return;
    }
    // Gathers the attribute names used by any language, without Code, in the order they first
    // appear; each language must then have them all.
    std::vector<std::string> names;
    for (auto language : languages.children("Language")) {
      for (auto attribute : language.attributes()) {
        if (std::string_view(attribute.name()) == "Code") continue;
        if (std::find(names.begin(), names.end(), attribute.name()) == names.end()) names.emplace_back(attribute.name());
      }
    }
    int index = 0;
    std::set<std::string> codes;
    for (auto language : languages.children("Language")) {
      // Counted from 1, because that is how XPath numbers elements in a pointer like this.
      ++index;
      const std::string code = language.attribute("Code").value();
      const std::string pointer = "/Languages/Language[" + std::to_string(index) + "]";
      // offset_debug points at the element's name, one byte behind its opening bracket. It is
      // negative when no offset is known, and max then falls back to the start of the text.
      const Place place = placeOf(std::max<std::ptrdiff_t>(0, language.offset_debug() - 1));  // at its <
      if (code.empty()) {
        Error(pointer, place, "has no Code: write Code=\"es\" (or the language's code)");
      } else if (!codes.insert(code).second) {
        Error(pointer, place, "repeats the language \"" + code + "\": keep one <Language> per code");
      }
      for (const auto& name : names) {
        const pugi::xml_attribute attribute = language.attribute(name.c_str());
        if (!attribute) {
          Error(pointer, place, "(" + code + ") has no " + name + ", which the other languages have: add " + name + "=\"...\"");
        } else if (std::string_view(attribute.value()).empty()) {
          Error(pointer + "/@" + name, place, "(" + code + ") is empty: write the text");
        }
      }
    }
  }

  void Teams(const std::string& path, const std::string& text) {
    // The logos are named relative to the list, so its folder is kept with the final slash:
    // /a/teams.txt gives /a/.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      // Blank lines are counted too, so the reported line is the one an editor shows. The pointer
      // counts the same lines from 0.
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      const std::string pointer = "/" + std::to_string(number - 1);
      Node fake;
      fake.place = Place{number, 1};
      const PictureFacts& facts = Facts(folder + line);
      if (!facts.present) {
        Error(pointer, fake.place, "names the logo " + folder + line + ", which is not on the content host (" +
                                       facts.problem + "): add the picture or correct the line");
      } else if (!facts.problem.empty()) {
        Error(pointer, fake.place, "names the logo " + folder + line + ", which " + facts.problem + ": replace it");
      }
      const std::size_t first = line.find('_');
      if (first == std::string::npos) {
        Error(pointer, fake.place, "\"" + line + "\" does not name a team: write NN_team_logo.png (the team's id between the first two _)");
        continue;
      }
      const std::size_t second = line.find('_', first + 1);
      // In 01_albufera_logo.png the first _ is at 2 and the second at 11, so 8 characters from
      // position 3 give albufera. With one _ only, as in 01_albufera.png, the rest is cut at its
      // last dot and gives the same id.
      std::string id = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
      if (second == std::string::npos) id = id.substr(0, id.rfind('.'));
      // Kept for Bundles, which runs after the last document. A team is remembered even when its
      // logo is missing, so its bundle is still checked.
      teams_.push_back(TeamRef{file_, pointer, fake.place, id});
    }
  }

  // ---- Face paint bundles ----

  struct TeamRef {
    std::string file, pointer;
    Place place;
    std::string id;
  };

  void Bundles() {
    // Every team a list names, and every bundle folder the host holds.
    std::map<std::string, std::optional<TeamRef>> teams;
    // Named teams go in first. emplace does not replace an entry, so a team listed twice keeps its
    // first place, and the folders found below cannot wipe out the reference of a listed team.
    for (const auto& t : teams_) teams.emplace(t.id, t);
    for (const auto& path : source_.List(std::string(kBundleRoot))) {
      const std::string rest = path.substr(kBundleRoot.size());
      const std::size_t slash = rest.find('/');
      // The first folder below the root is the team; a file lying directly in the root has no
      // slash left and is skipped.
      if (slash != std::string::npos) teams.emplace(rest.substr(0, slash), std::nullopt);
    }
    for (const auto& [id, ref] : teams) Bundle(id, ref);
  }

  static constexpr std::string_view kBundleRoot = "/wvo/Unity/Marvela/UnityAssetBundles/";

  void Bundle(const std::string& team, const std::optional<TeamRef>& ref) {
    // Follows one team from its manifest to the bundles listed there. The manifest is itself a
    // bundle that holds a text, so it has to be read, opened, loaded and parsed in turn; a failure
    // at one step ends the check, as the next would have nothing to work on.
    const std::string base = std::string(kBundleRoot) + team + "/Android/";
    file_ = base + "Android";
    std::string why;
    auto manifestBytes = source_.Read(file_, &why);
    if (!manifestBytes) {
      // Only a team that a list names must have a manifest; a folder nobody refers to is left
      // without a finding. The finding is made at the line in the list, so file_ is switched to it
      // first.
      if (ref) {
        file_ = ref->file;
        Error(ref->pointer, ref->place, "names the team \"" + team + "\", whose face paint bundle has no manifest at " +
                                            base + "Android (" + why + "): build it with terrace-bundle team");
      }
      return;
    }
    auto manifestBundle = AssetBundle::Open(std::move(*manifestBytes));
    if (!manifestBundle) {
      Error("", Place{0, 0}, "is not a bundle (" + manifestBundle.ErrorText() + "): build it again with terrace-bundle team");
      return;
    }
    auto manifestText = manifestBundle.Value()->LoadAsset(kManifestAssetName, AssetType::Text);
    if (!manifestText || !manifestText->text) {
      Error("", Place{0, 0}, "holds no AssetBundleManifest: build it again with terrace-bundle team");
      return;
    }
    auto manifest = AssetBundleManifest::Parse(manifestText->text->text);
    if (!manifest) {
      Error("", Place{0, 0}, "has a manifest that does not parse (" + manifest.ErrorText() + "): build it again with terrace-bundle team");
      return;
    }
    const auto names = manifest.Value().GetAllAssetBundles();
    if (names.empty()) Error("", Place{0, 0}, "lists no bundle: the team's face paint has nothing to load");
    // The bundles are judged one by one, and a bad one does not keep the others from being
    // checked. file_ follows along so each finding names its own bundle.
    for (const auto& name : names) {
      file_ = base + name;
      auto bytes = source_.Read(file_, &why);
      if (!bytes) {
        Error("", Place{0, 0}, "is listed in the manifest but is not on the content host (" + why + "): upload it");
        continue;
      }
      // The hash has to be taken before Open, which is given the bytes by move. A mismatch does
      // not end the check, so the contents are still looked at.
      if (Hash128::Of(*bytes) != manifest.Value().GetAssetBundleHash(name)) {
        Error("", Place{0, 0}, "does not match the hash its manifest gives, so phones refuse it: upload the manifest built with this bundle");
      }
      auto bundle = AssetBundle::Open(std::move(*bytes));
      if (!bundle) {
        Error("", Place{0, 0}, "does not open (" + bundle.ErrorText() + "): build it again with terrace-bundle");
        continue;
      }
      Catalogue(*bundle.Value());
    }
  }

  void Catalogue(const AssetBundle& bundle) {
    // Checks that a bundle holds the pictures the face paint screens ask for by name. The findings
    // carry no line, since a place of 0,0 stands for the whole file.
    const auto& assets = bundle.GetAllAssetNames();
    auto has = [&](std::string_view name) { return bundle.Contains(name); };
    const Place whole{0, 0};
    int icons = 0;
    for (const auto& asset : assets) {
      const std::size_t at = asset.find("images/mask_icons/");
      if (at == std::string::npos) continue;
      ++icons;
      // assets/images/mask_icons/NAME_anything: the design NAME.
      std::string file = asset.substr(at + std::string_view("images/mask_icons/").size());
      const std::size_t underscore = file.find('_');
      // The design's name ends at the first _, so the icon lion_icon.png asks for
      // assets/resources/lion.png; a name without one is cut at its last dot.
      const std::string name = underscore == std::string::npos ? file.substr(0, file.rfind('.')) : file.substr(0, underscore);
      const std::string texture = "assets/resources/" + name + ".png";
      if (!has(texture)) {
        Error("/" + asset, whole, "is the icon of the design \"" + name + "\", but the bundle has no " + texture +
                                      ": add the design's face texture (its button would paint nothing)");
      }
    }
    if (icons == 0) Error("", whole, "has no design icon under assets/images/mask_icons/: face tracking never starts without one");
    for (const char* required : {"assets/images/ui/mask_button.png", "assets/images/ui/mask_button_tap.png",
                                 "assets/images/ui/headline_bar.png", "assets/images/ui/headline_bar_sponsor.png",
                                 "assets/images/ui/photo_frame.png", "assets/images/ui/photo_frame_capture.png",
                                 "assets/images/ui/camera_button.png", "assets/images/ui/bottom_cam_seg.png",
                                 "assets/images/ui/bottom_cam_seg_logo.png", "assets/images/ui/back_button.png"}) {
      if (!has(required)) Error("", whole, std::string("has no ") + required + ": the camera screen shows an empty space there; add it");
    }
    // Each screen shape has its own splash, which may be a PNG or a JPEG; a finding is made only
    // when both are absent.
    for (const char* splash : {"splash_iphonex", "splash_ios_standard", "splash_tab", "splash_android_standard"}) {
      const std::string png = std::string("assets/images/splash/") + splash + ".png";
      const std::string jpg = std::string("assets/images/splash/") + splash + ".jpg";
      if (!has(png) && !has(jpg)) Error("", whole, "has no " + png + " (or .jpg): the team's splash stays empty on those phones");
    }
  }

  ContentSource& source_;
  const ValidateOptions& options_;
  std::uint64_t maxPixels_ = 0;
  std::vector<Finding> findings_;
  // The file that new findings belong to; Document and Bundle change it as they move on.
  std::string file_;
  // Kind of the current JSON document, empty when unknown. It selects the schema and the table of
  // roles.
  std::string kind_;
  std::map<std::string, Node> schemas_;
  std::map<std::string, PictureFacts> pictures_;
  // From a path to the reason it cannot be read; empty means the file is there.
  std::map<std::string, std::string> exists_;
  // From a path to what is wrong with the video; empty means it plays.
  std::map<std::string, std::string> videos_;
  std::vector<TeamRef> teams_;
  std::set<std::string> ignored_;  // pointers the player ignores (mistyped, unknown keys)
};

// ---- Sources ---------------------------------------------------------------------

std::optional<std::string> ReadFile(const fs::path& path, std::string* why) {
  std::error_code ec;
  // Reads a whole file or says why not, if the caller passed somewhere to put the reason. An empty
  // file is a success with an empty string, so callers have to test the optional and not the text.
  if (!fs::is_regular_file(path, ec)) {
    if (why) *why = fs::exists(path, ec) ? "not a file" : "no such file";
    return std::nullopt;
  }
  const auto size = fs::file_size(path, ec);
  // The size is checked before memory is set aside for the content.
  if (ec || size > kMaxFileBytes) {
    if (why) *why = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes(size, '\0');
  // Asks for exactly the size found above, so a file that became shorter in the meantime counts as
  // unreadable.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
    if (why) *why = "cannot be read";
    return std::nullopt;
  }
  return bytes;
}

// Decides which files of a folder are checked as documents. A new ending here also needs a branch
// in Run::Document, which otherwise passes the file over.
bool IsDocumentName(const std::string& name) {
  return EndsWith(name, ".json") || EndsWith(name, ".xml") || name == "teams.txt";
}

// Content lying on disk. Paths begin with a slash and are relative to the root, as on the content
// host. When only_ is set, that document alone is listed, but files it names can still be read
// from the whole root.
class Folder final : public ContentSource {
 public:
  Folder(fs::path root, std::optional<std::string> only) : root_(std::move(root)), only_(std::move(only)) {}

  std::optional<std::string> Read(const std::string& path, std::string* why) override {
    // Two dots are refused wherever they stand in the path, even inside a file name.
    if (path.find("..") != std::string::npos) {
      if (why) *why = "the path leaves the content folder";
      return std::nullopt;
    }
    // The leading slash has to go, because joining an absolute path would drop root_.
    return ReadFile(root_ / path.substr(path.starts_with('/') ? 1 : 0), why);
  }

  std::vector<std::string> Documents() override {
    if (only_) return {*only_};
    std::vector<std::string> out;
    std::error_code ec;
    // Both the start and each step report errors through ec instead of throwing; an error ends the
    // walk with what was found so far.
    for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (!it->is_regular_file()) continue;
      const std::string name = it->path().filename().string();
      if (!IsDocumentName(name)) continue;
      out.push_back("/" + it->path().lexically_relative(root_).generic_string());
    }
    // The file system gives no fixed order, so sorting makes two runs over the same content go
    // alike.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<std::string> List(const std::string& folder) override {
    std::vector<std::string> out;
    if (only_) return out;  // one document: its bundles are not in question
    std::error_code ec;
    const fs::path dir = root_ / folder.substr(1);
    if (!fs::is_directory(dir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file()) out.push_back("/" + it->path().lexically_relative(root_).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Turns {{SERVICE_URL}}/a.png into /a.png. Other addresses give nothing, which callers take to
  // mean that the file is not on this host.
  std::optional<std::string> OwnPath(std::string_view address) const override {
    if (address.starts_with(kPlaceholder)) return std::string(address.substr(kPlaceholder.size()));
    return std::nullopt;
  }

  // Cuts the leading slash without looking; Address has already made sure that there is one.
  std::string VideoLocation(const std::string& path) const override { return (root_ / path.substr(1)).string(); }
  std::string Name() const override { return root_.string(); }

 private:
  fs::path root_;
  std::optional<std::string> only_;
};

}  // namespace

// A folder is taken as the root itself. A single file gets a root looked up above it, so that the
// addresses inside it can be resolved. Otherwise the result is null and error, if given, tells
// why.
std::unique_ptr<ContentSource> FolderSource(const std::string& path, std::string* error) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (fs::is_directory(p, ec)) return std::make_unique<Folder>(p, std::nullopt);
  if (!fs::is_regular_file(p, ec)) {
    if (error) *error = path + ": no such file or folder";
    return nullptr;
  }
  // The content host's root: the nearest parent holding one of its top folders.
  fs::path root = p.parent_path();
  // Climbs from the file's own folder and stops before the root of the file system. If no parent
  // qualifies, the file's folder is used.
  for (fs::path up = p.parent_path(); !up.empty() && up != up.root_path(); up = up.parent_path()) {
    if (fs::is_directory(up / "kzq", ec) || fs::is_directory(up / "wvo", ec)) {
      root = up;
      break;
    }
  }
  // With /srv/c/wvo/x/teams.txt the folder /srv/c holds wvo and becomes the root, and the document
  // is named /wvo/x/teams.txt.
  return std::make_unique<Folder>(root, "/" + p.lexically_relative(root).generic_string());
}

std::vector<Finding> Validate(ContentSource& source, const ValidateOptions& options) {
  // A fresh run for each call, so a file changed between two calls is read again and not answered
  // from an old cache.
  Run run(source, options);
  return run.Go();
}

namespace {
// Writes a text as a JSON string. Quotes, backslashes and control characters are escaped; other
// bytes pass unchanged, so UTF-8 text stays readable.
std::string JsonQuoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        // Without the cast, bytes above 127 would be negative where char is signed, and would be
        // escaped as if they were control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}
}  // namespace

// Writes one line per finding: file, line, column, severity, pointer and message. The position is
// left out for findings about a whole file, and the pointer when it is empty.
std::string FormatText(const std::vector<Finding>& findings) {
  std::string out;
  for (const auto& f : findings) {
    out += f.file;
    if (f.place.line > 0) out += ":" + std::to_string(f.place.line) + ":" + std::to_string(f.place.column);
    out += f.severity == Severity::Error ? ": error: " : ": warning: ";
    if (!f.pointer.empty()) out += f.pointer + ": ";
    out += f.message;
    out += '\n';
  }
  return out;
}

std::string FormatJson(const std::vector<Finding>& findings) {
  std::string out = "[";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const auto& f = findings[i];
    // The separator goes before each entry, so no comma follows the last one and each object
    // starts a line.
    out += i ? ",\n " : "\n ";
    out += "{\"file\": " + JsonQuoted(f.file) + ", \"pointer\": " + JsonQuoted(f.pointer) +
           ", \"line\": " + std::to_string(f.place.line) + ", \"column\": " + std::to_string(f.place.column) +
           ", \"severity\": \"" + (f.severity == Severity::Error ? "error" : "warning") +
           "\", \"message\": " + JsonQuoted(f.message) + "}";
  }
  // An empty list comes out as [] on one line; otherwise the bracket gets a line of its own.
  out += findings.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace Terrace::Club
