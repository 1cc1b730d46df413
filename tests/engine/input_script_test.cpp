// The input script: parsing (with line-numbered errors) and the events it feeds the
// frame loop at the given simulated times.
#include <gtest/gtest.h>

#include "engine/core/input_script.h"
#include "engine/core/text_lines.h"
#include "tests/support/test_player.h"

using namespace Terrace;
using Terrace::Testing::TestPlayer;

TEST(InputScript, ParsesEveryCommandAndSortsByTime) {
  auto s = ParseInputScript(
      "# a comment\n"
      "at 2 quit\n"
      "at 0.5 down 10 20   # trailing comment\n"
      "at 0.6 move 11 21\n"
      "at 0.7 up\n"
      "at 1 swipe 540 200 560 1500 0.25\n"
      "at 1.5 tap playButton\n"
      "at 1.6 key back\n"
      "at 1.7 screenshot out/menu shot.png\n"
      "at 1.8 text Núñez\n");
  // The streamed message is evaluated only when the assertion fails, so front() is not called on
  // an empty list.
  ASSERT_TRUE(s.errors.empty()) << s.errors.front();
  using K = ScriptCommand::Kind;
  std::vector<K> kinds;
  for (auto& c : s.commands) kinds.push_back(c.kind);
  // quit is written first but has time 2, so sorting puts it last; the indexes used below follow
  // the sorted order, which makes 3 the swipe.
  EXPECT_EQ(kinds, (std::vector<K>{K::Down, K::Move, K::Up, K::Swipe, K::Tap, K::KeyBack, K::Screenshot, K::Text,
                                  K::Quit}));
  EXPECT_EQ(s.commands[3].to, (Vector2{560, 1500}));
  EXPECT_DOUBLE_EQ(s.commands[3].duration, 0.25);
  EXPECT_EQ(s.commands[4].argument, "playButton");
  // An argument runs to the end of the line, so the space inside the file name survives.
  EXPECT_EQ(s.commands[6].argument, "out/menu shot.png");
  EXPECT_EQ(s.commands[7].argument, "Núñez");
}

TEST(InputScript, ArgumentsAreTrimmedOfEveryKindOfSpace) {
  // The other kinds of space sit on both sides of the name: \r before it, and \f, \v and \r after
  // it.
  auto s = ParseInputScript("at 2 tap \rplayButton\f\v\r\n");
  ASSERT_EQ(s.commands.size(), 1u);
  EXPECT_EQ(s.commands[0].argument, "playButton");
}

TEST(InputScript, ReportsBadLinesByNumber) {
  // Beside missing, surplus and unknown words, the list has numbers that parse but cannot be used:
  // a negative time, nan, inf, and 1e300, which is too large for a float coordinate.
  const char* bad[] = {"down 1 2", "at x down 1 2", "at 1 down 1", "at 1 fly", "at -1 up", "at 1 swipe 1 2 3 4",
                       "at 1 key home", "at 1 up now", "at nan quit", "at inf quit", "at 0 swipe 0 0 1 1 inf",
                       "at 1 down inf 2", "at 1 down 1e300 2"};
  for (const char* line : bad) {
    // A good line goes first, so the reported number must be 2 and the error count shows that the
    // good line adds none.
    auto s = ParseInputScript(std::string("at 0 up\n") + line + "\n");
    ASSERT_EQ(s.errors.size(), 1u) << line;
    EXPECT_EQ(s.errors[0].rfind("line 2: ", 0), 0u) << s.errors[0];
  }
}

namespace {
// Records button and key edges together with the frame in which a component sees them. lastHeld
// changes only while the button is down, so it keeps the last position before the release.
class PointerLog : public Component {
 public:
  std::vector<std::string> seen;

 protected:
  void Update() override {
    const Input& in = player().input();
    if (in.GetMouseButtonDown(0)) seen.push_back("down@" + std::to_string(time().frameCount));
    if (in.GetMouseButtonUp(0)) seen.push_back("up@" + std::to_string(time().frameCount));
    if (in.GetKeyDown(KeyCode::Escape)) seen.push_back("back@" + std::to_string(time().frameCount));
    if (in.GetMouseButton(0)) lastHeld = in.MousePosition();
  }

 public:
  Vector2 lastHeld{-1, -1};
};
}  // namespace

TEST(InputScript, FeedsEventsAtTheirSimulatedTimes) {
  TestPlayer t(0.1);
  PointerLog* log = nullptr;
  t->scenes().Register(0, "Start", [&](Player& p) { log = &p.CreateObject("log").AddComponent<PointerLog>(); });
  t.Boot();
  // With frames of 0.1 s the swipe starts on frame 3 and its 0.2 s last two more frames. The move
  // on frame 4 is half way, at (50, 100), and frame 5 brings both the end point and the release.
  t.RunScript("at 0.3 swipe 0 0 100 200 0.2\nat 0.8 key back\nat 1.0 quit\n");
  t.RunSeconds(5);
  EXPECT_TRUE(t->QuitRequested());
  // quit ends the run at 1.0 s, well short of the five seconds asked for.
  EXPECT_NEAR(t.Now(), 1.0, 1e-9);
  // Down on frame 3 (t = 0.3); moves at 0.4 and 0.5; up with the last move at 0.5.
  EXPECT_EQ(log->seen, (std::vector<std::string>{"down@3", "up@5", "back@8"}));
  EXPECT_NEAR(log->lastHeld.x, 50, 1e-3);  // the move at 0.4, half way
  EXPECT_NEAR(log->lastHeld.y, 100, 1e-3);
  // The pointer itself did reach the end of the swipe, although lastHeld stopped half way.
  EXPECT_EQ(t->input().MousePosition(), (Vector2{100, 200}));
}

TEST(InputScript, ATapWithoutAMatchingObjectLogsAndGoesOn) {
  TestPlayer t(0.1);
  t->scenes().Register(0, "Start", [](Player&) {});
  t.Boot();
  auto& runner = t.RunScript("at 0 tap playButton\nat 0.2 quit\n");
  // Set after the script is handed over but before the first frame, so the tap at time 0 already
  // asks this locator. It knows only "other", hence the logged miss; the later quit must still be
  // carried out.
  runner.SetLocator([](std::string_view name) -> std::optional<Vector2> {
    if (name == "other") return Vector2{1, 1};
    return std::nullopt;
  });
  t.RunSeconds(1);
  EXPECT_TRUE(t.log().ContainsSubstring("no active UI object named playButton"));
  EXPECT_TRUE(t->QuitRequested());
}

TEST(InputScript, DeviceMotionIsReadAndHandedToTheMover) {
  // walk takes three components and a duration; turn takes two angles and a duration, leaving z at
  // 0. The lines are out of order in the text, so walk comes first after sorting.
  auto s = ParseInputScript(
      "at 1 turn -30 10 0.5\n"
      "at 0.5 walk 0.1 0 -1.5 2\n");
  ASSERT_TRUE(s.errors.empty()) << s.errors.front();
  ASSERT_EQ(s.commands.size(), 2u);
  EXPECT_EQ(s.commands[0].kind, ScriptCommand::Kind::Walk);
  EXPECT_EQ(s.commands[0].motion, (Vector3{0.1f, 0, -1.5f}));
  EXPECT_DOUBLE_EQ(s.commands[0].duration, 2);
  EXPECT_EQ(s.commands[1].kind, ScriptCommand::Kind::Turn);
  EXPECT_EQ(s.commands[1].motion, (Vector3{-30, 10, 0}));
  EXPECT_DOUBLE_EQ(s.commands[1].duration, 0.5);

  // Wrong number of values, a negative duration and a word in place of a number: one error for
  // each line.
  for (const char* bad : {"at 1 walk 1 2 3", "at 1 walk 1 2 3 -1", "at 1 turn 10 0.5", "at 1 turn x 0 1",
                          "at 1 walk 1 2 3 4 5"}) {
    auto b = ParseInputScript(bad);
    EXPECT_EQ(b.errors.size(), 1u) << bad;
  }

  TestPlayer t(0.1);
  t->scenes().Register(0, "Empty", [](Player&) {});
  t.Boot();
  auto& runner = t.RunScript("at 0.2 walk 0 0 1 1\nat 0.3 turn 90 0 0\n");
  std::vector<std::string> moved;
  // The mover is called once, in the frame where a command falls due. The walk lasts 1 s, beyond
  // the six frames run here, yet gives a single entry, so spreading the motion over time is left
  // to the mover. A duration of 0 is accepted.
  runner.SetDeviceMover([&](const ScriptCommand& c) {
    moved.push_back((c.kind == ScriptCommand::Kind::Walk ? "walk@" : "turn@") + std::to_string(t->time().frameCount));
  });
  t.RunFrames(6);
  EXPECT_EQ(moved, (std::vector<std::string>{"walk@2", "turn@3"}));
}

namespace Terrace {
namespace {

// The line walk every hand-written line format shares: numbers from 1, the last line
// counts without its '\n', an empty text is one empty line, '\r' stays with its line.
TEST(Lines, GiveEveryLineWithItsNumber) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\n", {"a", ""}},
      {"a\nb", {"a", "b"}},
      {"\n\n", {"", "", ""}},
      {"x\r\ny", {"x\r", "y"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> seen;
    int expected = 1;
    // Every line found must carry the next number, so a skipped or repeated line shows up here
    // even if the texts happen to match.
    for (const auto [number, line] : Lines(c.text)) {
      EXPECT_EQ(number, expected++);
      seen.push_back(line);
    }
    // PrintToString escapes the control characters, which keeps a failing case readable on one
    // line.
    EXPECT_EQ(seen, c.lines) << testing::PrintToString(std::string(c.text));
  }
}

}  // namespace
}  // namespace Terrace
