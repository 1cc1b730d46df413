// Fuzzes the input script of headless runs (hand-written, passed on the command line).
// Properties: each line with words gives one command or one error, never both, and
// blank or comment lines neither; commands come in time order with finite, non-negative
// times and finite positions and durations; names, texts and paths are non-empty,
// without '#', and trimmed.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "engine/core/input_script.h"
#include "engine/core/text_lines.h"
#include "fuzz/fuzz_support.h"

namespace {

// The cast matters: isspace is undefined for negative values, which bytes from 0x80 up become
// where char is signed.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Line numbers (1-based) whose text before any '#' holds a word.
std::set<int> LinesWithWords(std::string_view text) {
  std::set<int> lines;
  for (const auto [number, whole] : Terrace::Lines(text)) {
    // Without a '#', find gives npos and the whole line is kept; a line starting with '#' leaves
    // nothing to scan.
    const std::string_view line = whole.substr(0, whole.find('#'));
    for (char c : line) {
      if (!IsSpace(c)) {
        lines.insert(number);
        break;
      }
    }
  }
  return lines;
}

bool Finite(Terrace::Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// Works out separately which lines should give a result, then lets each error and command claim
// its line in `seen`. A second claim aborts at once, and comparing the two sets at the end catches
// lines that gave nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = Terrace::Fuzz::Text(data, size);
  const Terrace::ParsedScript script = Terrace::ParseInputScript(text);
  const std::set<int> expected = LinesWithWords(text);

  std::set<int> seen;
  for (const std::string& error : script.errors) {
    FUZZ_CHECK(error.rfind("line ", 0) == 0, "an error without its line: " + error);
    const int line = std::atoi(error.c_str() + 5);
    FUZZ_CHECK(expected.count(line) == 1, "an error for a line without words: " + error);
    FUZZ_CHECK(seen.insert(line).second, "two errors or an error and a command for one line: " + error);
  }
  using Kind = Terrace::ScriptCommand::Kind;
  double previous = 0;
  for (const Terrace::ScriptCommand& c : script.commands) {
    const std::string where = "line " + std::to_string(c.line);
    FUZZ_CHECK(expected.count(c.line) == 1, where + ": a command from a line without words");
    // The errors have already claimed their lines, so this also catches a line that gave both an
    // error and a command.
    FUZZ_CHECK(seen.insert(c.line).second, where + ": a line gave two results");
    // Infinity would pass both the sign and the order checks, so isfinite has to refuse it.
    FUZZ_CHECK(std::isfinite(c.at) && c.at >= 0, where + ": a command at a time that is not a finite number of seconds");
    // Equal times are allowed: 1, 1, 2 passes, while 1, 2, 1 fails at the third command.
    FUZZ_CHECK(c.at >= previous, where + ": commands out of time order");
    previous = c.at;
    switch (c.kind) {
      case Kind::Down:
      case Kind::Move:
        FUZZ_CHECK(Finite(c.from), where + ": a pointer position that is not finite");
        break;
      case Kind::Swipe:
        FUZZ_CHECK(Finite(c.from) && Finite(c.to), where + ": a swipe between positions that are not finite");
        FUZZ_CHECK(std::isfinite(c.duration) && c.duration >= 0, where + ": a swipe duration that is not finite");
        break;
      case Kind::Tap:
      case Kind::Text:
      case Kind::Screenshot:
        // Must come before the white space check, since front() and back() are undefined on an
        // empty string.
        FUZZ_CHECK(!c.argument.empty(), where + ": an empty name, text or path");
        FUZZ_CHECK(c.argument.find('#') == std::string::npos && c.argument.find('\n') == std::string::npos,
                   where + ": an argument holding a comment or a line break");
        FUZZ_CHECK(!IsSpace(c.argument.front()) && !IsSpace(c.argument.back()),
                   where + ": an argument with white space around it: '" + c.argument + "'");
        break;
      case Kind::Walk:
      case Kind::Turn:
        FUZZ_CHECK(std::isfinite(c.motion.x) && std::isfinite(c.motion.y) && std::isfinite(c.motion.z),
                   where + ": a device motion that is not finite");
        FUZZ_CHECK(std::isfinite(c.duration) && c.duration >= 0, where + ": a motion duration that is not finite");
        break;
      // These kinds have no operands to check; their line and time were checked above.
      case Kind::Up:
      case Kind::KeyBack:
      case Kind::Quit:
        break;
    }
  }
  FUZZ_CHECK(seen == expected, "some lines with words gave neither a command nor an error");
  return 0;
}
