/*
 * Turns the command line into a ServiceOptions, starting from the defaults in the struct and
 * overwriting those that are given. Errors are gathered in the argument reader and copied out at
 * the end, so a caller has to look at error before using the options. Nothing is opened or checked
 * on disk here.
 */
#include "apps/service/service_options.h"

#include "apps/command_line.h"

namespace Terrace::Service {

// The defaults in this text are written by hand; a change to one in ServiceOptions, such as port
// 8080 or the log rate 200, has to be made here too.
const char* ServiceUsage() {
  return "usage: terrace-service [options]\n"
         "  --content DIR          the content folder to serve (default: content)\n"
         "  --web-player DIR       the browser's player (build/web/play from ./dev web), served\n"
         "                         under /play/ (default: none)\n"
         "  --db FILE|URL          the SQLite database file (default: terrace-service.db) or a\n"
         "                         PostgreSQL URL (postgresql://user@host:port/database)\n"
         "  --listen HOST:PORT     where to listen (default 127.0.0.1:8080; port 0 picks a free one)\n"
         "  --public-url URL       the address clients use (behind a TLS front), written into\n"
         "                         documents for {{SERVICE_URL}} (default: the listening address)\n"
         "  --settings FILE        settings file with the signing secrets (default: $TERRACE_SETTINGS)\n"
         "  --allow-invalid-content  serve the content even when it does not validate (the\n"
         "                         findings are printed either way)\n"
         "  --metrics-listen HOST:PORT|off  the operators' address for /metrics (Prometheus text),\n"
         "                         /healthz and /readyz (default 127.0.0.1:0, a free port)\n"
         "  --content-check-memo FILE  skip the content check when the folder is unchanged since\n"
         "                         the check noted in FILE passed (a restart listens at once)\n"
         "  --request-log-rate N   request log lines a second at most, the rest counted (default 200,\n"
         "                         0: every line)\n"
         "  --help                 this text\n";
}

ParsedServiceOptions ParseServiceOptions(const std::vector<std::string>& args) {
  ParsedServiceOptions out;
  ServiceOptions& o = out.options;
  ArgumentReader r(args);
  while (r.Next()) {
    if (r.Is("--help") || r.Is("-h")) {
      o.help = true;
    } else if (r.Is("--content")) {
      r.Value(o.contentDir);
    } else if (r.Is("--web-player")) {
      r.Value(o.webPlayerDir);
    } else if (r.Is("--allow-invalid-content")) {
      o.allowInvalidContent = true;
    } else if (r.Is("--db")) {
      // Takes a file path or a URL as it stands; ServiceDatabase::Open tells them apart by the
      // prefix.
      r.Value(o.databasePath);
    } else if (r.Is("--public-url")) {
      if (r.Value(o.publicUrl) && o.publicUrl.rfind("http://", 0) != 0 && o.publicUrl.rfind("https://", 0) != 0)
        r.Fail("--public-url expects an http:// or https:// address");
      while (o.publicUrl.size() > 8 && o.publicUrl.back() == '/') o.publicUrl.pop_back();
    } else if (r.Is("--settings")) {
      // The environment is not read here: without the option the path stays empty.
      r.Value(o.settingsPath);
    } else if (r.Is("--content-check-memo")) {
      r.Value(o.contentCheckMemo);
    } else if (r.Is("--request-log-rate")) {
      std::string v;
      // Starts outside the accepted range and is stored below even when the value was refused, one
      // reason the options count only when error is empty.
      int rate = -1;
      if (r.Value(v) && (!ParseNumber(std::string_view(v), rate) || rate < 0))
        r.Fail("--request-log-rate expects a number of lines a second (0: no bound)");
      o.requestLogRate = rate;
    } else if (r.Is("--metrics-listen")) {
      std::string v;
      if (!r.Value(v)) break;
      // The last colon splits host from port, so a host with colons of its own stays whole:
      // [::1]:9464 gives the host [::1], brackets included, and port 9464. A colon at position 0
      // would mean an empty host and is refused.
      const size_t colon = v.rfind(':');
      int port = -1;
      // Tested before the colon, since "off" has none and would be refused as a malformed address.
      if (v == "off") {
        o.metricsPort = -1;
      } else if (colon == std::string::npos || colon == 0) {
        r.Fail("--metrics-listen expects HOST:PORT or off, e.g. 127.0.0.1:9464");
      } else if (!ParseNumber(std::string_view(v).substr(colon + 1), port) || port < 0 || port > 65535) {
        r.Fail("--metrics-listen expects a port from 0 to 65535");
      } else {
        // Host and port are set together, only after both passed, so a refused value leaves the
        // default pair intact.
        o.metricsHost = v.substr(0, colon);
        o.metricsPort = port;
      }
    } else if (r.Is("--listen")) {
      std::string v;
      // With no value to read, break leaves the whole loop, not just this branch, and the reader's
      // error is copied out below.
      if (!r.Value(v)) break;
      const size_t colon = v.rfind(':');
      int port = -1;
      // Same split as for --metrics-listen, but there is no "off": the service needs an address to
      // listen on.
      if (colon == std::string::npos || colon == 0) {
        r.Fail("--listen expects HOST:PORT, e.g. 127.0.0.1:8080");
      } else if (!ParseNumber(std::string_view(v).substr(colon + 1), port) || port < 0 || port > 65535) {
        r.Fail("--listen expects a port from 0 to 65535");
      } else {
        o.host = v.substr(0, colon);
        o.port = port;
      }
    } else {
      r.Unknown();
    }
  }
  out.error = r.error;
  return out;
}

}  // namespace Terrace::Service
