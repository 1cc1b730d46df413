// terrace-player: the club feature player.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/player/player_app.h"
#include "apps/player/player_options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = Terrace::ParsePlayerOptions(args);
  // Errors come before help: an unknown option next to --help prints the error and exits with 2.
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "terrace-player: %s\n%s", parsed.error.c_str(), Terrace::PlayerUsage());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(Terrace::PlayerUsage(), stdout);
    return 0;
  }
  // RunPlayer returns 0 or 1, which leaves 2 to mean a command line that was not understood.
  return Terrace::RunPlayer(parsed.options);
}
