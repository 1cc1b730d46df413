/*
 * Turns script text into time-ordered commands and plays them into a player's input.
 * ParseInputScript reads each line on its own and collects errors beside the commands;
 * InputScriptRunner then goes through the sorted list with one index, running at each frame start
 * what has come due. Pointer, key and text commands become queued Input events, a tap first gets
 * its position from a callback, and screenshots and device motion are handed to callbacks. A swipe
 * is the one command the runner itself carries across frames.
 */
#include "engine/core/input_script.h"

#include "engine/core/text_lines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "engine/core/player.h"

namespace Terrace {

namespace {

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A finite number within any sane screen or script range (no "nan", "inf", 1e300).
bool ReadNumber(const std::string& s, double& out) {
  // The value is stored before the range check, so 1e8 returns false yet leaves 1e8 in out;
  // callers drop the command on false.
  return ParseWholeNumber(s, out) && std::isfinite(out) && std::abs(out) <= 1e7;
}

// The cast matters: std::isspace is undefined for negative values, which UTF-8 bytes become where
// char is signed.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

ParsedScript ParseInputScript(std::string_view text) {
  ParsedScript out;
  for (const auto& numbered : Lines(text)) {
    const int lineNo = numbered.number;
    const std::string_view raw = numbered.text;
    // The cut is at the first '#', even inside a tap name or typed text; with none, find gives
    // npos and the whole line stays.
    std::string_view line = raw.substr(0, raw.find('#'));
    auto words = Words(line);
    if (words.empty()) continue;
    // Callers follow this with continue, so a bad line yields no command and later lines are still
    // checked.
    auto fail = [&](const std::string& why) { out.errors.push_back("line " + std::to_string(lineNo) + ": " + why); };
    ScriptCommand c;
    c.line = lineNo;
    if (words.size() < 3 || words[0] != "at" || !ReadNumber(words[1], c.at) || c.at < 0) {
      fail("expected 'at SECONDS COMMAND ...'");
      continue;
    }
    const std::string& verb = words[2];
    const size_t args = words.size() - 3;
    auto number = [&](size_t i, double& v) { return ReadNumber(words[3 + i], v); };
    auto point = [&](size_t i, Vector2& p) {
      double x, y;
      if (!number(i, x) || !number(i + 1, y)) return false;
      p = {static_cast<float>(x), static_cast<float>(y)};
      return true;
    };
    // The rest of the line after the verb, for names and paths with spaces.
    auto rest = [&]() {
      // Taken from the line, not from words, so that runs of spaces inside a name survive. The
      // first match is the verb itself, since neither "at" nor a number can contain tap, text or
      // screenshot.
      std::string_view r = line.substr(line.find(verb) + verb.size());
      while (!r.empty() && IsSpace(r.front())) r.remove_prefix(1);
      while (!r.empty() && IsSpace(r.back())) r.remove_suffix(1);
      return std::string(r);
    };
    using K = ScriptCommand::Kind;
    // A wrong argument count or an unreadable number makes a condition false, and the line falls
    // through to the last branch, which reports it.
    if ((verb == "down" || verb == "move") && args == 2 && point(0, c.from)) {
      c.kind = verb == "down" ? K::Down : K::Move;
    } else if (verb == "up" && args == 0) {
      c.kind = K::Up;
    } else if (verb == "swipe" && args == 5 && point(0, c.from) && point(2, c.to) && number(4, c.duration) &&
               c.duration >= 0) {
      c.kind = K::Swipe;
    } else if (verb == "tap" && args >= 1) {
      c.kind = K::Tap;
      c.argument = rest();
    } else if (verb == "key" && args == 1 && words[3] == "back") {
      c.kind = K::KeyBack;
    } else if (verb == "text" && args >= 1) {
      c.kind = K::Text;
      c.argument = rest();
    } else if (verb == "screenshot" && args >= 1) {
      c.kind = K::Screenshot;
      c.argument = rest();
    } else if ((verb == "walk" && args == 4) || (verb == "turn" && args == 3)) {
      // walk DX DY DZ D, turn YAW PITCH D: the last number is the duration.
      double v[3] = {0, 0, 0};
      // Turn has one number fewer than walk: "turn 90 10 2" gives duration 2 and v = {90, 10, 0}.
      bool ok = number(args - 1, c.duration) && c.duration >= 0;
      for (size_t i = 0; i + 1 < args && ok; ++i) ok = number(i, v[i]);
      if (!ok) {
        fail("cannot read '" + std::string(verb) + "': expected numbers and a duration of 0 or more");
        continue;
      }
      c.kind = verb == "walk" ? K::Walk : K::Turn;
      c.motion = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    } else if (verb == "quit" && args == 0) {
      c.kind = K::Quit;
    } else {
      fail("cannot read '" + std::string(verb) + "' with " + std::to_string(args) + " argument(s)");
      continue;
    }
    out.commands.push_back(std::move(c));
  }
  // The runner stops at the first command not yet due, so it needs time order; stability keeps a
  // down before an up written for the same time.
  std::stable_sort(out.commands.begin(), out.commands.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.at < b.at; });
  return out;
}

InputScriptRunner::InputScriptRunner(Player& player, std::vector<ScriptCommand> commands)
    : player_(player), commands_(std::move(commands)) {
  // The callback holds this, so the runner must stay at one address while attached. hook_ is the
  // last member and so is destroyed first, before the state the callback uses.
  hook_ = player_.AddHook(FramePhase::FrameStart, [this] { OnFrameStart(); });
}

void InputScriptRunner::OnFrameStart() {
  const double now = player_.time().realtimeSinceStartup + kTimeEpsilon;
  Input& input = player_.input();
  // The swipe in progress advances before new commands run, so a swipe started below gets its
  // first move in the next frame.
  if (swipe_) {
    // Progress counts from the scripted time, not from the frame of the press: at 2 with duration
    // 0.5, a now of 2.25 gives t = 0.5, the midpoint. Zero duration goes straight to 1 without
    // dividing.
    const double t = swipe_->duration <= 0 ? 1.0 : std::clamp((now - swipe_->at) / swipe_->duration, 0.0, 1.0);
    const Vector2 p = swipe_->from + (swipe_->to - swipe_->from) * static_cast<float>(t);
    input.Queue({InputEvent::Kind::PointerMove, p});
    if (t >= 1.0) {
      input.Queue({InputEvent::Kind::PointerUp, p});
      swipe_.reset();
    }
  }
  while (next_ < commands_.size() && commands_[next_].at <= now) Run(commands_[next_++]);
}

void InputScriptRunner::Run(const ScriptCommand& c) {
  Input& input = player_.input();
  using K = ScriptCommand::Kind;
  switch (c.kind) {
    case K::Down: input.Queue({InputEvent::Kind::PointerDown, c.from}); break;
    case K::Move: input.Queue({InputEvent::Kind::PointerMove, c.from}); break;
    case K::Up: input.Queue({InputEvent::Kind::PointerUp, input.MousePosition()}); break;
    case K::Swipe:
      input.Queue({InputEvent::Kind::PointerDown, c.from});
      swipe_ = c;  // moves from the next frame on
      break;
    case K::Tap: {
      // With no locator set, a tap is treated like one whose name is not found: a warning, and the
      // script goes on.
      std::optional<Vector2> at = locator_ ? locator_(c.argument) : std::nullopt;
      if (!at) {
        Log::Warning("script line " + std::to_string(c.line) + ": no active UI object named " + c.argument);
        break;
      }
      input.Queue({InputEvent::Kind::PointerDown, *at});
      input.Queue({InputEvent::Kind::PointerUp, *at});
      break;
    }
    case K::KeyBack: {
      // Press and release are queued together, so both reach the same frame.
      InputEvent down{InputEvent::Kind::KeyDown};
      down.key = KeyCode::Escape;
      InputEvent up = down;
      up.kind = InputEvent::Kind::KeyUp;
      input.Queue(down);
      input.Queue(up);
      break;
    }
    case K::Text: {
      InputEvent e{InputEvent::Kind::Text};
      e.text = c.argument;
      input.Queue(e);
      break;
    }
    case K::Screenshot:
      if (screenshot_) {
        screenshot_(c.argument);
      } else {
        Log::Info("script line " + std::to_string(c.line) + ": screenshot skipped, nothing is rendered");
      }
      break;
    case K::Quit: player_.Quit(); break;
    case K::Walk:
    case K::Turn:
      // The command is handed over once, duration included; the runner does not time the motion,
      // so Finished() does not wait for it.
      if (mover_) {
        mover_(c);
      } else {
        Log::Info("script line " + std::to_string(c.line) + ": device motion skipped, there is no AR session");
      }
      break;
  }
}

}  // namespace Terrace
