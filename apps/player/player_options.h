// Command-line options of terrace-player. Parsing is separate from running so that it
// can be tested; errors are sentences for the user, printed with the usage text.
#pragma once

#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace Terrace {

struct PlayerOptions {
  bool headless = false;
  std::string prefsPath;     // default: <data>/prefs
  std::string dataDir;       // default: the user's data folder for Terrace
  std::string settingsPath;  // default: $TERRACE_SETTINGS, if set
  int width = 1080;
  int height = 1920;
  // Where the window's top-left corner goes on the desktop; centred when absent (two
  // players side by side each take their own place).
  std::optional<std::pair<int, int>> windowAt;
  std::optional<long long> frames;
  std::optional<double> seconds;  // simulated
  int fps = 60;                   // simulated frames a second when headless
  bool fast = false;              // headless: frames back to back, not paced to the wall clock
  std::string scriptPath;
  std::string hostSocket;  // the host app's socket; default: $TERRACE_HOST_SOCKET
  bool help = false;
};

struct ParsedPlayerOptions {
  PlayerOptions options;
  std::string error;  // empty when the command line was understood
};

ParsedPlayerOptions ParsePlayerOptions(const std::vector<std::string>& args);
const char* PlayerUsage();

}  // namespace Terrace
