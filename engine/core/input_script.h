// Scripted input for headless runs and tests: one command a line, times in simulated
// seconds, positions in screen pixels from the bottom left (y up), '#' starts a comment.
//   at T down X Y | at T move X Y | at T up | at T swipe X1 Y1 X2 Y2 D | at T tap NAME
//   at T key back | at T text STRING | at T screenshot PATH | at T quit
//   at T walk DX DY DZ D | at T turn YAW PITCH D   (the AR device, metres and degrees)
// The runner is an input source: it queues events at the start of each frame. Taps and
// screenshots go through callbacks that the UI and the renderer provide.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"

namespace Terrace {

class Player;

struct ScriptCommand {
  enum class Kind { Down, Move, Up, Swipe, Tap, KeyBack, Text, Screenshot, Quit, Walk, Turn };
  Kind kind = Kind::Quit;
  double at = 0;        // simulated seconds since the start
  Vector2 from{0, 0};   // down, move, swipe start
  Vector2 to{0, 0};     // swipe end
  double duration = 0;  // swipe, walk, turn
  // walk: metres right, up and forward of the device's heading; turn: yaw (right) and
  // pitch (up) in degrees, z unused.
  Vector3 motion{0, 0, 0};
  std::string argument; // tap name, text, screenshot path
  int line = 0;
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;  // in time order (stable for equal times)
  std::vector<std::string> errors;      // "line 3: ..." — a script with errors is not run
};

ParsedScript ParseInputScript(std::string_view text);

class InputScriptRunner {
 public:
  // Finds the centre of the active UI object of that name, in screen pixels.
  using Locator = std::function<std::optional<Vector2>(std::string_view name)>;
  using ScreenshotTaker = std::function<void(const std::string& path)>;
  // Moves the AR device for walk and turn commands (the AR session provides it).
  using DeviceMover = std::function<void(const ScriptCommand& command)>;

  // Attaches to the player's frame start; detaches when destroyed.
  InputScriptRunner(Player& player, std::vector<ScriptCommand> commands);

  void SetLocator(Locator locator) { locator_ = std::move(locator); }
  void SetScreenshotTaker(ScreenshotTaker taker) { screenshot_ = std::move(taker); }
  void SetDeviceMover(DeviceMover mover) { mover_ = std::move(mover); }
  bool Finished() const { return next_ >= commands_.size() && !swipe_; }

 private:
  void OnFrameStart();
  void Run(const ScriptCommand& c);

  Player& player_;
  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  std::optional<ScriptCommand> swipe_;  // the swipe in progress
  Locator locator_;
  ScreenshotTaker screenshot_;
  DeviceMover mover_;
  Subscription hook_;
};

}  // namespace Terrace
