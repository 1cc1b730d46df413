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

}  // namespace Terrace::Architecture
