// Who may include whom in this source tree: the rule table (include_rules.cpp, one place)
// and a checker that reads every C++ file's includes and reports each one a rule forbids.
// Only a test tool: nothing in the product links it; it reads files and changes none.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Terrace::Architecture {

// A file belongs to the rule with the longest `folder` that starts its path (relative to
// the source root, '/' separated). It may include a header whose path starts with one of
// `mayInclude` ("" is anything) and with none of `mayNotInclude`.
struct IncludeRule {
  std::string_view folder;
  std::vector<std::string_view> mayInclude;
  std::vector<std::string_view> mayNotInclude;
  std::string_view says;  // the rule in words, printed with each offence
};

const std::vector<IncludeRule>& Rules();

struct Offence {
  std::string file;      // relative to the root
  int line = 0;          // 1-based; 0 when the file itself is the problem
  std::string included;  // the header as resolved from the root; empty when line is 0
  std::string rule;
};

// Every C++ file under the root's top-level folders (hidden folders and build* skipped),
// in path order. Includes are resolved like the compiler: "x.h" beside the file first,
// then from the root; an include that is neither beside the file nor under a folder the
// rules know is a third-party header and is not checked. A file under no rule is an
// offence of its own: a new top-level folder must join the table.
std::vector<Offence> CheckTree(const std::filesystem::path& root, const std::vector<IncludeRule>& rules = Rules());

// "engine/core/player.h:12: includes penalty/shoot.h — the engine uses only itself".
std::string Describe(const Offence& offence);

// Units of one folder that include each other through a chain. A unit is a file's path
// without its extension, so `x.h` and `x.cpp` are one unit; unit A uses unit B when one of
// A's files includes one of B's (resolved as above). A cycle is a strongly connected set of
// two or more units of one folder, using only includes between that folder's own units.
struct UnitCycle {
  std::string folder;               // "penalty/kit"
  std::vector<std::string> units;   // sorted file stems: {"goal_keeper", "shoot"}
  std::vector<std::string> chain;   // one closed walk through them: "shoot.cpp includes goal_keeper.h", ...
};

// Every unit cycle in the tree, in folder order.
std::vector<UnitCycle> FindUnitCycles(const std::filesystem::path& root, const std::vector<IncludeRule>& rules = Rules());

// Cycles the tree may have while they are being taken apart, as "folder: unit unit ..."
// (the form `Key` gives). Empty now, and it stays so; the cycle test fails on a listed
// cycle that is gone.
const std::vector<std::string_view>& KnownUnitCycles();

// "penalty/kit: goal_keeper shoot".
std::string Key(const UnitCycle& cycle);

// "penalty/kit: goal_keeper shoot — shoot.cpp includes goal_keeper.h, goal_keeper.cpp includes shoot.h".
std::string Describe(const UnitCycle& cycle);

}  // namespace Terrace::Architecture
