/*
 * Checks the includes of a source tree against a table of layers. CheckTree() collects the source
 * files, gives each the rule with the longest matching folder, resolves its include lines to paths
 * from the root and records those the rule forbids; Describe() turns such a record into text. The
 * rules serve twice: they judge an include, and their top folders decide which includes belong to
 * the tree at all, so another rule list changes both. Files are read as plain text without
 * preprocessing, so an include inside an inactive #if counts too.
 */
#include "tests/architecture/include_rules.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

namespace Terrace::Architecture {

// The layers, lowest first: engine < platform < common < host < the features < apps.
// Each layer uses the ones below it and itself; a feature never uses another feature.
// Tests, benchmarks and fuzz targets use anything. A longer folder refines a shorter one.
const std::vector<IncludeRule>& Rules() {
  // A longer folder replaces the shorter rule and inherits nothing from it: penalty/kit/ lists
  // engine/ again, and loses host/ because it does not list it. The trailing '/' matters, since
  // matching is by plain prefix: "host" alone would also take in a folder called "hosting".
  static const std::vector<IncludeRule> rules = {
      // folder               may include                                         but not
      {"engine/",             {"engine/"},                                         {},
       "the engine uses only itself"},
      {"engine/core/",        {"engine/core/"},                                    {},
       "the engine's core is its bottom: it uses only itself"},
      {"engine/physics/",     {"engine/core/", "engine/physics/"},                 {},
       "physics uses the engine's core and itself, never the renderer"},
      {"engine/render/",      {"engine/core/", "engine/render/"},                  {"engine/render/gl/", "engine/render/window/"},
       "the scene-side renderer never uses the GL backend or the window"},
      {"engine/render/gl/",   {"engine/core/", "engine/render/"},                  {"engine/render/window/"},
       "the GL backend never uses the window"},
      {"engine/render/window/", {"engine/core/", "engine/render/"},                {},
       "the window uses the renderer, its GL backend and the engine's core"},
      {"platform/",           {"engine/", "platform/"},                            {},
       "platform uses the engine and itself"},
      {"common/",             {"engine/", "platform/", "common/"},                 {},
       "common uses the engine, platform and itself"},
      {"host/",               {"engine/", "platform/", "common/", "host/"},        {},
       "host uses the engine, platform, common and itself"},
      {"penalty/",            {"engine/", "platform/", "common/", "host/", "penalty/"},     {},
       "a feature uses the layers below it and itself, never another feature"},
      {"penalty/kit/",        {"engine/", "penalty/kit/"},                         {},
       "the shooting kit uses only the engine and itself"},
      {"voting/",             {"engine/", "platform/", "common/", "host/", "voting/"},      {},
       "a feature uses the layers below it and itself, never another feature"},
      {"portal/",             {"engine/", "platform/", "common/", "host/", "portal/"},      {},
       "a feature uses the layers below it and itself, never another feature"},
      {"facepaint/",          {"engine/", "platform/", "common/", "host/", "facepaint/"},   {},
       "a feature uses the layers below it and itself, never another feature"},
      {"apps/",               {""},                                                {},
       "apps use everything"},
      {"tests/",              {""},                                                {},
       "tests use everything"},
      {"bench/",              {""},                                                {},
       "benchmarks use everything"},
      {"fuzz/",               {""},                                                {},
       "fuzz targets use everything"},
  };
  return rules;
}

namespace {

namespace fs = std::filesystem;

// substr shortens to the text's length, so a text shorter than the prefix compares unequal. An
// empty prefix matches every text, which is what makes {""} in the table mean anything.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The comparison is exact, case included, and looks at the last extension alone: "a.test.cpp"
// counts as ".cpp".
bool IsSource(const fs::path& path) {
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".cpp", ".cc", ".inl"};
  return kExtensions.contains(path.extension().string());
}

const IncludeRule* RuleFor(std::string_view file, const std::vector<IncludeRule>& rules) {
  const IncludeRule* best = nullptr;
  for (const IncludeRule& rule : rules) {
    // For engine/render/gl/x.cpp the folders engine/, engine/render/ and engine/render/gl/ all
    // match and the last wins, wherever it stands in the table. With no match the result stays
    // null.
    if (StartsWith(file, rule.folder) && (!best || rule.folder.size() > best->folder.size())) best = &rule;
  }
  return best;
}

bool Allows(const IncludeRule& rule, std::string_view included) {
  const auto starts = [&](std::string_view prefix) { return StartsWith(included, prefix); };
  return std::ranges::any_of(rule.mayInclude, starts) && std::ranges::none_of(rule.mayNotInclude, starts);
}

// The first folder of a rule ("penalty/kit/" -> "penalty").
std::string TopFolder(std::string_view path) { return std::string(path.substr(0, path.find('/'))); }

// `written` resolved to a path from the root, or empty for a header outside the tree's
// folders (a library's).
std::string Resolve(const fs::path& root, const std::string& file, const std::string& written, bool quoted,
                    const std::set<std::string>& known) {
  if (quoted) {
    // Normalising gives the form the rule folders use: "../../penalty/shoot.h" written in
    // engine/ui/a.cpp becomes "penalty/shoot.h".
    const fs::path beside = (fs::path(file).parent_path() / written).lexically_normal();
    const std::string relative = beside.generic_string();
    // The existence test lets a path written from the root fall through: "engine/core/x.h"
    // included in engine/ui/ would otherwise become engine/ui/engine/core/x.h. A result that still
    // starts with ".." lies outside the root.
    if (!StartsWith(relative, "..") && fs::exists(root / beside)) return relative;
  }
  const std::string fromRoot = fs::path(written).lexically_normal().generic_string();
  // A known top folder is enough here; the header need not exist, so a forbidden include of a
  // missing file is still reported.
  return known.contains(TopFolder(fromRoot)) ? fromRoot : std::string();
}

}  // namespace

std::vector<Offence> CheckTree(const fs::path& root, const std::vector<IncludeRule>& rules) {
  std::set<std::string> known;
  for (const IncludeRule& rule : rules) known.insert(TopFolder(rule.folder));

  std::vector<std::string> files;
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    // Files lying directly in the root are not checked. The name tests apply to top-level folders
    // only; a folder named build further down is walked like the others.
    if (!top.is_directory() || StartsWith(name, ".") || StartsWith(name, "build")) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
      if (entry.is_regular_file() && IsSource(entry.path())) {
        files.push_back(entry.path().lexically_relative(root).generic_string());
      }
    }
  }
  // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());

  // Group 1 is the opening quote or bracket, which decides whether Resolve() looks beside the file
  // first; group 2 is the path. The anchor at the line start skips an include commented out with
  // //.
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Offence> offences;
  for (const std::string& file : files) {
    const IncludeRule* rule = RuleFor(file, rules);
    if (!rule) {
      // Without a rule there is nothing to judge the includes by, so the file is reported once and
      // not opened.
      offences.push_back({file, 0, "", "the folder is in no layer: add it to the rule table"});
      continue;
    }
    std::ifstream in(root / file);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
      ++line;
      std::smatch match;
      if (!std::regex_search(text, match, kInclude)) continue;
      const std::string included = Resolve(root, file, match[2].str(), match[1].str() == "\"", known);
      if (!included.empty() && !Allows(*rule, included)) {
        // The rule's text is copied into a string, so an offence does not depend on the rule list
        // once CheckTree() has returned.
        offences.push_back({file, line, included, std::string(rule->says)});
      }
    }
  }
  return offences;
}

std::string Describe(const Offence& offence) {
  if (offence.line == 0) return offence.file + ": " + offence.rule;
  return offence.file + ":" + std::to_string(offence.line) + ": includes " + offence.included + " — " + offence.rule;
}

}  // namespace Terrace::Architecture
