/*
 * Reads the include lines of the source tree as text and checks them in two ways. CheckTree picks
 * one rule for each file, by its longest matching folder, and reports the includes which that rule
 * does not allow. FindUnitCycles builds a graph of the units within each folder, finds the groups
 * that reach each other, and gives one closed walk through each as evidence. Both work on paths
 * relative to the root with forward slashes, take their files in sorted order, and learn from the
 * rule table which top folders belong to the tree.
 */
#include "tests/architecture/include_rules.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace Terrace::Architecture {

// The layers, lowest first: engine < platform < common < host < the features < apps.
// Each layer uses the ones below it and itself; a feature never uses another feature.
// Tests, benchmarks and fuzz targets use anything. A longer folder refines a shorter one.
const std::vector<IncludeRule>& Rules() {
  // Only the longest matching row applies to a file and nothing is inherited from shorter rows, so
  // a refined folder must list again what it may still use. For example, "penalty/kit/" omits
  // "common/", which "penalty/" allows. An empty prefix matches every path, which is how the apps
  // and tests rows permit everything.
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

// A text shorter than the prefix is compared whole and simply fails to match.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The extension is compared with its dot and in the case given here.
bool IsSource(const fs::path& path) {
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".cpp", ".cc", ".inl"};
  return kExtensions.contains(path.extension().string());
}

// Returns null when no folder matches. The closing slash in each rule's folder keeps "engine/"
// from claiming a path such as "engines/a.h".
const IncludeRule* RuleFor(std::string_view file, const std::vector<IncludeRule>& rules) {
  const IncludeRule* best = nullptr;
  for (const IncludeRule& rule : rules) {
    if (StartsWith(file, rule.folder) && (!best || rule.folder.size() > best->folder.size())) best = &rule;
  }
  return best;
}

// An exclusion wins over a permission: for "engine/render/", the header "engine/render/gl/a.h"
// matches an allowed prefix but also an excluded one, so it is refused.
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
  // A quoted include is tried beside its file first, as compilers do. From "engine/core/a.cpp",
  // "../render/b.h" becomes "engine/render/b.h" if that file exists, so a relative path cannot
  // slip past the rules.
  if (quoted) {
    const fs::path beside = (fs::path(file).parent_path() / written).lexically_normal();
    const std::string relative = beside.generic_string();
    // A normalised path that still begins with ".." has left the root and cannot be matched
    // against the rules.
    if (!StartsWith(relative, "..") && fs::exists(root / beside)) return relative;
  }
  // Existence is not checked here, so an include of a missing header in a known folder is still
  // judged. "gtest/gtest.h" has an unknown top folder and comes back empty.
  const std::string fromRoot = fs::path(written).lexically_normal().generic_string();
  return known.contains(TopFolder(fromRoot)) ? fromRoot : std::string();
}

std::set<std::string> KnownTopFolders(const std::vector<IncludeRule>& rules) {
  std::set<std::string> known;
  for (const IncludeRule& rule : rules) known.insert(TopFolder(rule.folder));
  return known;
}

// Every C++ file under the root's top-level folders, relative to the root, in path order.
std::vector<std::string> SourceFiles(const fs::path& root) {
  std::vector<std::string> files;
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    // The skip applies to top-level names only; a folder called "build" deeper in the tree is
    // still walked. Files lying directly in the root are left out too.
    if (!top.is_directory() || StartsWith(name, ".") || StartsWith(name, "build")) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
      if (entry.is_regular_file() && IsSource(entry.path())) {
        files.push_back(entry.path().lexically_relative(root).generic_string());
      }
    }
  }
  // Directory iteration has no specified order, so sorting is what makes reports repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

struct Include {
  // Counted from 1, which leaves 0 free to mark an offence about the whole file.
  int line = 0;
  std::string resolved;  // from the root; empty for a library's header
};

std::vector<Include> IncludesOf(const fs::path& root, const std::string& file, const std::set<std::string>& known) {
  // Group 1 is the opening delimiter, which tells quoted from angled includes, and group 2 is the
  // path. Lines are matched without preprocessing, so includes in every branch of an #if count.
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> includes;
  std::ifstream in(root / file);
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    std::smatch match;
    if (!std::regex_search(text, match, kInclude)) continue;
    includes.push_back({line, Resolve(root, file, match[2].str(), match[1].str() == "\"", known)});
  }
  return includes;
}

std::string Folder(const std::string& path) { return fs::path(path).parent_path().generic_string(); }
// Dropping the extension makes a header and its source one node: "engine/core/a.h" and
// "engine/core/a.cpp" are both "engine/core/a".
std::string Unit(const std::string& path) { return (fs::path(path).parent_path() / fs::path(path).stem()).generic_string(); }
std::string Name(const std::string& path) { return fs::path(path).filename().generic_string(); }

}  // namespace

std::vector<Offence> CheckTree(const fs::path& root, const std::vector<IncludeRule>& rules) {
  const std::set<std::string> known = KnownTopFolders(rules);
  std::vector<Offence> offences;
  for (const std::string& file : SourceFiles(root)) {
    const IncludeRule* rule = RuleFor(file, rules);
    if (!rule) {
      offences.push_back({file, 0, "", "the folder is in no layer: add it to the rule table"});
      // With no rule there is nothing to judge the includes by, so the file yields this one
      // offence.
      continue;
    }
    for (const Include& include : IncludesOf(root, file, known)) {
      if (!include.resolved.empty() && !Allows(*rule, include.resolved)) {
        offences.push_back({file, include.line, include.resolved, std::string(rule->says)});
      }
    }
  }
  return offences;
}

std::vector<UnitCycle> FindUnitCycles(const fs::path& root, const std::vector<IncludeRule>& rules) {
  const std::set<std::string> known = KnownTopFolders(rules);
  // Unit -> the units of its own folder it uses, each with the include that says so.
  std::map<std::string, std::map<std::string, std::string>> uses;
  std::set<std::string> files;
  const std::vector<std::string> all = SourceFiles(root);
  files.insert(all.begin(), all.end());
  for (const std::string& file : all) {
    for (const Include& include : IncludesOf(root, file, known)) {
      const std::string& to = include.resolved;
      // Drops library headers, paths not found in the tree, other folders, and a source including
      // its own header, which would otherwise make a unit depend on itself.
      if (to.empty() || !files.contains(to) || Folder(to) != Folder(file) || Unit(to) == Unit(file)) continue;
      // The first include found is kept as the reason for an edge. As files are sorted, a ".cpp"
      // is cited before a ".h" of the same unit.
      uses[Unit(file)].try_emplace(Unit(to), Name(file) + " includes " + Name(to));
    }
  }

  // Tarjan's strongly connected components, iteratively, in unit order.
  std::map<std::string, int> index, low;
  // Holds the same units as the stack, for quick membership tests; the two must change together.
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> components;
  int next = 0;
  const auto neighbours = [&](const std::string& unit) -> std::vector<std::string> {
    std::vector<std::string> out;
    // Looks up with find, since indexing would add units without edges to the map that the outer
    // loop is walking.
    if (const auto it = uses.find(unit); it != uses.end()) {
      for (const auto& [to, _] : it->second) out.push_back(to);
    }
    return out;
  };
  for (const auto& [start, _] : uses) {
    if (index.contains(start)) continue;
    // Stands for one suspended call of the recursive algorithm: its unit, the neighbours to visit,
    // and the position of the next one.
    struct Frame {
      std::string unit;
      std::vector<std::string> next;
      std::size_t at = 0;
    };
    std::vector<Frame> frames;
    const auto enter = [&](const std::string& unit) {
      index[unit] = low[unit] = next++;
      stack.push_back(unit);
      onStack.insert(unit);
      frames.push_back({unit, neighbours(unit)});
    };
    enter(start);
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.at < frame.next.size()) {
        // The neighbour is copied and the position advanced before entering it, because enter
        // grows the vector and may invalidate the frame reference.
        const std::string to = frame.next[frame.at++];
        if (!index.contains(to)) {
          enter(to);
        } else if (onStack.contains(to)) {
          // Only units still on the stack count; one already popped belongs to a finished
          // component and must not lower this value.
          low[frame.unit] = std::min(low[frame.unit], index[to]);
        }
        continue;
      }
      const std::string unit = frame.unit;
      frames.pop_back();
      // Hands the result to the caller's frame, as a return from recursion would.
      if (!frames.empty()) low[frames.back().unit] = std::min(low[frames.back().unit], low[unit]);
      // A lower value means the unit reaches an earlier one, so its component is still open and
      // stays on the stack.
      if (low[unit] != index[unit]) continue;
      std::vector<std::string> component;
      std::string popped;
      do {
        popped = stack.back();
        stack.pop_back();
        onStack.erase(popped);
        component.push_back(popped);
      } while (popped != unit);
      // A single unit is no cycle, as edges from a unit to itself were filtered out above.
      if (component.size() > 1) components.push_back(std::move(component));
    }
  }

  std::vector<UnitCycle> cycles;
  for (std::vector<std::string>& component : components) {
    // Sorting fixes which unit the walk starts from, and so the text reported.
    std::sort(component.begin(), component.end());
    const std::set<std::string> members(component.begin(), component.end());
    UnitCycle cycle;
    cycle.folder = Folder(component.front());
    for (const std::string& unit : component) cycle.units.push_back(fs::path(unit).filename().generic_string());
    // One closed walk: from the first unit, a shortest path back to it inside the cycle.
    std::map<std::string, std::string> cameFrom;
    // The first unit is deliberately not marked as visited, so that the search can arrive back at
    // it and close the walk.
    std::vector<std::string> frontier = {component.front()};
    bool closed = false;
    while (!frontier.empty() && !closed) {
      std::vector<std::string> further;
      for (const std::string& unit : frontier) {
        for (const auto& [to, why] : uses[unit]) {
          if (!members.contains(to) || cameFrom.contains(to)) continue;
          cameFrom[to] = unit;
          if (to == component.front()) closed = true;
          further.push_back(to);
        }
      }
      frontier = std::move(further);
    }
    std::vector<std::string> walk;
    // Follows the links backwards. For a to b to c to a, it collects "c includes a", "b includes
    // c", "a includes b", and the reversal below puts them in forward order. It ends because each
    // unit in the component can reach the first one.
    for (std::string at = component.front();;) {
      const std::string from = cameFrom[at];
      walk.push_back(uses[from][at]);
      at = from;
      if (at == component.front()) break;
    }
    cycle.chain.assign(walk.rbegin(), walk.rend());
    cycles.push_back(std::move(cycle));
  }
  // Components come out in the order the search finishes them, so they are sorted by key for a
  // stable result.
  std::sort(cycles.begin(), cycles.end(), [](const UnitCycle& a, const UnitCycle& b) { return Key(a) < Key(b); });
  return cycles;
}

// The units are already sorted, so the same group gives the same key, such as "engine/core: a b",
// wherever its walk runs.
std::string Key(const UnitCycle& cycle) {
  std::string key = cycle.folder + ":";
  for (const std::string& unit : cycle.units) key += " " + unit;
  return key;
}

// The chain may name fewer units than the key, since it is one shortest loop and not the whole
// group.
std::string Describe(const UnitCycle& cycle) {
  std::string text = Key(cycle) + " — ";
  for (std::size_t i = 0; i < cycle.chain.size(); ++i) text += (i ? ", " : "") + cycle.chain[i];
  return text;
}

const std::vector<std::string_view>& KnownUnitCycles() {
  // Empty: every folder is a ladder. A new cycle is taken apart, not listed here.
  static const std::vector<std::string_view> known = {};
  return known;
}

std::string Describe(const Offence& offence) {
  if (offence.line == 0) return offence.file + ": " + offence.rule;
  return offence.file + ":" + std::to_string(offence.line) + ": includes " + offence.included + " — " + offence.rule;
}

}  // namespace Terrace::Architecture
