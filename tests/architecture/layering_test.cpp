// The layering rules: the source tree keeps them, and the checker catches each kind of
// break (upward includes, one feature using another, the shooting kit's stricter rule,
// the renderer split) on a small tree of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/architecture/include_rules.h"
#include "tests/support/temp_dir.h"

using namespace Terrace::Architecture;

namespace {

// The environment variable goes before the compiled-in path, so the same binary can check a tree
// that lies elsewhere.
std::filesystem::path SourceRoot() {
  const char* dir = std::getenv("TERRACE_SOURCE_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::path(TERRACE_SOURCE_DIR_FALLBACK);
}

}  // namespace

TEST(Layering, EveryIncludeInTheSourceTreeKeepsTheRules) {
  const std::filesystem::path root = SourceRoot();
  // An existing folder without source files would yield no offences, and the test would pass
  // having checked nothing; a file known to be in the tree rules that out.
  ASSERT_TRUE(std::filesystem::exists(root / "engine/core/player.h")) << "not the source root: " << root;
  const std::vector<Offence> offences = CheckTree(root);
  // A separate failure for each offence lets one run list them all; the check below adds the
  // total.
  for (const Offence& offence : offences) ADD_FAILURE() << Describe(offence);
  EXPECT_TRUE(offences.empty()) << "includes that break the layering rules: " << offences.size() << " (listed above)";
}

// Writes a small tree into a temporary folder, runs the checker on it with the real rule table and
// compares the whole list of reports. A missed break and a false alarm both fail, so the allowed
// cases count as much as the forbidden ones.
TEST(Layering, TheCheckerReportsEachBrokenRuleWithItsFileAndLine) {
  Terrace::Testing::TempDir tree("terrace-layering");
  // Every file below has its one include on line 3; an empty rule means it is allowed.
  struct Case {
    const char* file;
    // Carries its own quotes or angle brackets, because the checker looks beside the file only for
    // the quoted form.
    const char* include;
    const char* rule;
  };
  const Case cases[] = {
      {"platform/up.cpp", "\"common/documents/json.h\"", "platform uses the engine and itself"},
      {"engine/ui/up.cpp", "\"host/preference_keys.h\"", "the engine uses only itself"},
      {"engine/core/up.cpp", "\"engine/render/mesh.h\"", "the engine's core is its bottom: it uses only itself"},
      {"common/up.cpp", "\"apps/player/build_scenes.h\"", "common uses the engine, platform and itself"},
      {"host/up.cpp", "<penalty/shoot.h>", "host uses the engine, platform, common and itself"},
      {"penalty/across.cpp", "\"voting/data/match.h\"", "a feature uses the layers below it and itself, never another feature"},
      {"voting/screens/across.cpp", "\"portal/portal.h\"", "a feature uses the layers below it and itself, never another feature"},
      {"facepaint/across.cpp", "\"penalty/kit/shooter.h\"", "a feature uses the layers below it and itself, never another feature"},
      {"penalty/kit/host.cpp", "\"host/preference_keys.h\"", "the shooting kit uses only the engine and itself"},
      {"penalty/kit/game.cpp", "\"penalty/ui_manager.h\"", "the shooting kit uses only the engine and itself"},
      {"engine/physics/render.cpp", "\"engine/render/mesh.h\"", "physics uses the engine's core and itself, never the renderer"},
      {"engine/render/gl.cpp", "\"engine/render/gl/gl_renderer.h\"", "the scene-side renderer never uses the GL backend or the window"},
      {"engine/render/gl/window.cpp", "\"engine/render/window/window.h\"", "the GL backend never uses the window"},
      // A relative include is resolved beside the file, like the compiler does.
      {"engine/ui/relative.cpp", "\"../../penalty/shoot.h\"", "the engine uses only itself"},
      // Allowed.
      {"penalty/kit/engine.cpp", "\"engine/physics/rigidbody.h\"", ""},
      {"penalty/game.cpp", "\"penalty/kit/shooter.h\"", ""},
      {"penalty/host.cpp", "\"host/build_order.h\"", ""},
      {"voting/data/common.cpp", "\"common/documents/voting/records.h\"", ""},
      {"common/documents/voting/records.h", "\"common/documents/json.h\"", ""},
      {"engine/render/window/gl.cpp", "\"engine/render/gl/gl_context.h\"", ""},
      {"engine/render/gl/scene.cpp", "\"engine/render/mesh.h\"", ""},
      {"apps/player/all.cpp", "\"penalty/scene/penalty_scene.h\"", ""},
      {"tests/penalty/all.cpp", "\"voting/data/match.h\"", ""},
      {"bench/all.cpp", "\"apps/service/game_service.h\"", ""},
      {"fuzz/all.cpp", "\"portal/portal.h\"", ""},
      {"engine/core/third_party.cpp", "<glm/glm.hpp>", ""},
      {"engine/core/beside.cpp", "\"beside.h\"", ""},  // engine/core/beside.h, written below
      {"build/debug/generated.cpp", "\"penalty/shoot.h\"", ""},  // build folders are not sources
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    tree.WriteFile(c.file, std::string("// a file\n\n#include ") + c.include + "\n\nint x = 0;\n");
    // Tests the first character: an empty rule starts with the terminating zero, so the case adds
    // nothing to the expected list.
    if (*c.rule) expected.push_back(std::string(c.file) + ":3");
  }
  // Has to exist for engine/ui/relative.cpp: the path beside the file is taken only if the header
  // is there. Otherwise "../../penalty/shoot.h" would be looked up from the root, where ".." is no
  // known folder, and the break would pass as a library's header.
  tree.WriteFile("penalty/shoot.h", "#pragma once\n");
  // Without this file "beside.h" would count as a library's header, and the case would pass
  // without testing the lookup beside the file.
  tree.WriteFile("engine/core/beside.h", "#pragma once\n");
  // No rule covers tools/, so the file is an offence even without an include; it is expected with
  // no line number.
  tree.WriteFile("tools/stray.cpp", "int y = 0;\n");
  expected.push_back("tools/stray.cpp");

  const std::vector<Offence> offences = CheckTree(tree.Path());
  std::vector<std::string> found;
  for (const Offence& offence : offences) {
    found.push_back(offence.line ? offence.file + ":" + std::to_string(offence.line) : offence.file);
  }
  // The cases are grouped by kind, while CheckTree() reports in path order. Only the expected list
  // is sorted, so the comparison checks the order of the reports too.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);

  // Each offence names the header as seen from the root and the rule it breaks.
  for (const Offence& offence : offences) {
    for (const Case& c : cases) {
      // Each path occurs once in the table, so an offence meets one case at most. The stray file
      // has none and is checked on its own below.
      if (offence.file != c.file) continue;
      // Also shows that the longest folder won: a break in penalty/kit/ must quote the kit's rule,
      // not the wider one for features.
      EXPECT_EQ(offence.rule, c.rule) << offence.file;
      EXPECT_EQ(Describe(offence), offence.file + ":3: includes " + offence.included + " — " + c.rule);
    }
  }
  const auto relative = std::find_if(offences.begin(), offences.end(),
                                     [](const Offence& o) { return o.file == "engine/ui/relative.cpp"; });
  // Stops the test here if the offence is absent, since the next line reads through the iterator.
  ASSERT_NE(relative, offences.end());
  EXPECT_EQ(relative->included, "penalty/shoot.h");
  const auto stray = std::find_if(offences.begin(), offences.end(),
                                  [](const Offence& o) { return o.file == "tools/stray.cpp"; });
  ASSERT_NE(stray, offences.end());
  EXPECT_EQ(Describe(*stray), "tools/stray.cpp: the folder is in no layer: add it to the rule table");
}

// No two units of one folder include each other through any chain: a folder's units form
// a ladder, each using only those below it, and news travels up through events.
TEST(UnitCycles, NoFolderHasUnitsThatIncludeEachOther) {
  const std::filesystem::path root = SourceRoot();
  ASSERT_TRUE(std::filesystem::exists(root / "engine/core/player.h")) << "not the source root: " << root;
  const std::vector<UnitCycle> cycles = FindUnitCycles(root);
  const std::vector<std::string_view>& known = KnownUnitCycles();
  std::vector<std::string> found;
  for (const UnitCycle& cycle : cycles) {
    found.push_back(Key(cycle));
    if (std::find(known.begin(), known.end(), Key(cycle)) == known.end()) ADD_FAILURE() << "a unit cycle: " << Describe(cycle);
  }
  for (const std::string_view entry : known) {
    EXPECT_NE(std::find(found.begin(), found.end(), entry), found.end())
        << "the known cycle \"" << entry << "\" is gone (or changed): take it off KnownUnitCycles";
  }
}

TEST(UnitCycles, TheCheckerFindsAPlantedCycleThroughAnyChain) {
  Terrace::Testing::TempDir tree("terrace-cycles");
  // penalty: game.cpp -> score.h, score.cpp -> board.h, board.cpp -> game.h closes a
  // three-unit cycle through the .cpp files only; ui.h uses score.h and is not in it.
  tree.WriteFile("penalty/game.h", "#pragma once\n");
  tree.WriteFile("penalty/game.cpp", "#include \"penalty/game.h\"\n#include \"penalty/score.h\"\n");
  tree.WriteFile("penalty/score.h", "#pragma once\n#include <vector>\n");
  tree.WriteFile("penalty/score.cpp", "#include \"penalty/score.h\"\n#include \"board.h\"\n");
  tree.WriteFile("penalty/board.h", "#pragma once\n");
  tree.WriteFile("penalty/board.cpp", "#include \"penalty/board.h\"\n#include \"penalty/game.h\"\n");
  tree.WriteFile("penalty/ui.h", "#pragma once\n#include \"penalty/score.h\"\n");
  // Two headers including each other in a sub-folder.
  tree.WriteFile("voting/screens/wheel.h", "#pragma once\n#include \"voting/screens/cards.h\"\n");
  tree.WriteFile("voting/screens/cards.h", "#pragma once\n#include \"wheel.h\"\n");
  // Not cycles: a unit's own header and .cpp; a ladder; an include across folders both ways
  // (folders are the layering test's business); a sub-folder's unit with the same stem.
  tree.WriteFile("portal/hotspots.h", "#pragma once\n#include \"portal/scene/hotspots.h\"\n");
  tree.WriteFile("portal/hotspots.cpp", "#include \"portal/hotspots.h\"\n#include \"portal/screens.h\"\n");
  tree.WriteFile("portal/screens.h", "#pragma once\n#include \"portal/skydome.h\"\n");
  tree.WriteFile("portal/skydome.h", "#pragma once\n");
  tree.WriteFile("portal/scene/hotspots.h", "#pragma once\n#include \"portal/hotspots.h\"\n");

  const std::vector<UnitCycle> cycles = FindUnitCycles(tree.Path());
  ASSERT_EQ(cycles.size(), 2u);
  EXPECT_EQ(Key(cycles[0]), "penalty: board game score");
  EXPECT_EQ(Describe(cycles[0]),
            "penalty: board game score — board.cpp includes game.h, game.cpp includes score.h, score.cpp includes board.h");
  EXPECT_EQ(Key(cycles[1]), "voting/screens: cards wheel");
  EXPECT_EQ(Describe(cycles[1]), "voting/screens: cards wheel — cards.h includes wheel.h, wheel.h includes cards.h");

  // Breaking one link of the chain breaks the cycle.
  tree.WriteFile("penalty/board.cpp", "#include \"penalty/board.h\"\n");
  const std::vector<UnitCycle> after = FindUnitCycles(tree.Path());
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(Key(after[0]), "voting/screens: cards wheel");
}
