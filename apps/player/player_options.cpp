/*
 * Walks the command line once with an ArgumentReader, which hands over the option values and
 * gathers the error text. Plain flags set their field directly, while two-part values and values
 * bound to a range are checked here before parsing goes on. The reader's error is copied out at
 * the end, so a caller has to look at it before using the options, which may be only half filled
 * when it is set.
 */
#include "apps/player/player_options.h"

#include "apps/command_line.h"

namespace Terrace {

// The adjacent literals join into one string with static storage, so the caller may keep the
// pointer and must not free it.
const char* PlayerUsage() {
  return "usage: terrace-player [options]\n"
         "  --headless          no window; render off-screen only when a script asks for screenshots\n"
         "  --prefs FILE        the preference store (default: DATA/prefs)\n"
         "  --data DIR          the app's data folder (default: ~/.local/share/terrace)\n"
         "  --settings FILE     settings file (default: $TERRACE_SETTINGS); environment variables win\n"
         "  --size WxH          logical screen size in pixels (default 1080x1920)\n"
         "  --window-at X,Y     put the window's top-left corner there on the desktop (default: centred)\n"
         "  --frames N          stop after N frames\n"
         "  --seconds S         stop after S simulated seconds\n"
         "  --fps N             simulated frames a second when headless (default 60)\n"
         "  --fast              headless: run frames back to back instead of pacing them to the clock\n"
         "  --script FILE       scripted input (at T down X Y | move X Y | up | swipe X1 Y1 X2 Y2 D |\n"
         "                      tap NAME | key back | text STRING | screenshot PATH | quit)\n"
         "  --host-socket PATH  the host app's socket (default: $TERRACE_HOST_SOCKET); without one the\n"
         "                      player is not on Android and host calls fail with one log line\n"
         "  --help              this text\n";
}

// A break in the branches below leaves the while loop, not just the branch, so parsing stops at
// that argument. Options that args does not name keep the defaults of PlayerOptions.
ParsedPlayerOptions ParsePlayerOptions(const std::vector<std::string>& args) {
  ParsedPlayerOptions out;
  PlayerOptions& o = out.options;
  ArgumentReader r(args);
  while (r.Next()) {
    if (r.Is("--headless")) {
      o.headless = true;
    } else if (r.Is("--fast")) {
      o.fast = true;
    } else if (r.Is("--help") || r.Is("-h")) {
      o.help = true;
    } else if (r.Is("--prefs")) {
      r.Value(o.prefsPath);
    } else if (r.Is("--data")) {
      r.Value(o.dataDir);
    } else if (r.Is("--settings")) {
      r.Value(o.settingsPath);
    } else if (r.Is("--script")) {
      r.Value(o.scriptPath);
    } else if (r.Is("--host-socket")) {
      r.Value(o.hostSocket);
    } else if (r.Is("--size")) {
      std::string v;
      if (!r.Value(v)) break;
      const size_t x = v.find('x');
      int w = 0, h = 0;
      // For 1080x1920 the x is at index 4, which gives the halves 1080 and 1920. Both are checked
      // against 1 to 16384 before o changes, so a bad size leaves width and height as they were.
      if (x == std::string::npos || !ParseNumber(std::string_view(v).substr(0, x), w) ||
          !ParseNumber(std::string_view(v).substr(x + 1), h) || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        r.Fail("--size expects WIDTHxHEIGHT, e.g. 1080x1920");
        break;
      }
      o.width = w;
      o.height = h;
    } else if (r.Is("--window-at")) {
      std::string v;
      if (!r.Value(v)) break;
      const size_t comma = v.find(',');
      int x = 0, y = 0;
      // Unlike a size, a position may be zero or negative, down to -16384, because a desktop can
      // extend to the left of or above its origin.
      if (comma == std::string::npos || !ParseNumber(std::string_view(v).substr(0, comma), x) ||
          !ParseNumber(std::string_view(v).substr(comma + 1), y) || x < -16384 || y < -16384 || x > 16384 ||
          y > 16384) {
        r.Fail("--window-at expects X,Y in desktop pixels, e.g. 40,60");
        break;
      }
      o.windowAt = std::pair{x, y};
    } else if (r.Is("--frames")) {
      long long n = 0;
      if (!r.Number(n, "a whole number")) break;
      if (n < 0) r.Fail("--frames expects a whole number");
      o.frames = n;
    } else if (r.Is("--seconds")) {
      double seconds = 0;
      if (!r.Number(seconds, "a number of seconds")) break;
      // Written as a negated comparison so that NaN, which compares false with everything, is
      // refused along with negative numbers.
      if (!(seconds >= 0)) r.Fail("--seconds expects a number of seconds");
      o.seconds = seconds;
    } else if (r.Is("--fps")) {
      if (!r.Number(o.fps, "a whole number from 1 to 1000")) break;
      if (o.fps < 1 || o.fps > 1000) r.Fail("--fps expects a whole number from 1 to 1000");
    } else {
      r.Unknown();
    }
  }
  out.error = r.error;
  return out;
}

}  // namespace Terrace
