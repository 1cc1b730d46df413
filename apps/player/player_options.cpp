#include "apps/player/player_options.h"

#include <charconv>

namespace Terrace {

namespace {

template <class T>
bool ReadNumber(const std::string& s, T& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

}  // namespace

const char* PlayerUsage() {
  return "usage: terrace-player [options]\n"
         "  --headless          no window; render off-screen only when a script asks for screenshots\n"
         "  --prefs FILE        the preference store (default: DATA/prefs)\n"
         "  --data DIR          the app's data folder (default: ~/.local/share/terrace)\n"
         "  --settings FILE     settings file (default: $TERRACE_SETTINGS); environment variables win\n"
         "  --size WxH          logical screen size in pixels (default 1080x1920)\n"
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

ParsedPlayerOptions ParsePlayerOptions(const std::vector<std::string>& args) {
  ParsedPlayerOptions out;
  PlayerOptions& o = out.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        out.error = a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fast") {
      o.fast = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--prefs") {
      if (!value(o.prefsPath)) break;
    } else if (a == "--data") {
      if (!value(o.dataDir)) break;
    } else if (a == "--settings") {
      if (!value(o.settingsPath)) break;
    } else if (a == "--script") {
      if (!value(o.scriptPath)) break;
    } else if (a == "--host-socket") {
      if (!value(o.hostSocket)) break;
    } else if (a == "--size") {
      if (!value(v)) break;
      const size_t x = v.find('x');
      int w = 0, h = 0;
      if (x == std::string::npos || !ReadNumber(v.substr(0, x), w) || !ReadNumber(v.substr(x + 1), h) || w <= 0 ||
          h <= 0 || w > 16384 || h > 16384) {
        out.error = "--size expects WIDTHxHEIGHT, e.g. 1080x1920";
        break;
      }
      o.width = w;
      o.height = h;
    } else if (a == "--frames") {
      long long n = 0;
      if (!value(v)) break;
      if (!ReadNumber(v, n) || n < 0) {
        out.error = "--frames expects a whole number";
        break;
      }
      o.frames = n;
    } else if (a == "--seconds") {
      double s = 0;
      if (!value(v)) break;
      if (!ReadNumber(v, s) || !(s >= 0)) {
        out.error = "--seconds expects a number of seconds";
        break;
      }
      o.seconds = s;
    } else if (a == "--fps") {
      int n = 0;
      if (!value(v)) break;
      if (!ReadNumber(v, n) || n < 1 || n > 1000) {
        out.error = "--fps expects a whole number from 1 to 1000";
        break;
      }
      o.fps = n;
    } else {
      out.error = "unknown option " + a;
      break;
    }
  }
  return out;
}

}  // namespace Terrace
