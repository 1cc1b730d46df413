#include "apps/service/service_options.h"

#include <charconv>

namespace Terrace::Service {

const char* ServiceUsage() {
  return "usage: terrace-service [options]\n"
         "  --content DIR          the content folder to serve (default: content)\n"
         "  --db FILE              the SQLite database (default: terrace-service.db)\n"
         "  --listen HOST:PORT     where to listen (default 127.0.0.1:8080; port 0 picks a free one)\n"
         "  --settings FILE        settings file with the signing secrets (default: $TERRACE_SETTINGS)\n"
         "  --help                 this text\n";
}

ParsedServiceOptions ParseServiceOptions(const std::vector<std::string>& args) {
  ParsedServiceOptions out;
  ServiceOptions& o = out.options;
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
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--content") {
      if (!value(o.contentDir)) break;
    } else if (a == "--db") {
      if (!value(o.databasePath)) break;
    } else if (a == "--settings") {
      if (!value(o.settingsPath)) break;
    } else if (a == "--listen") {
      std::string v;
      if (!value(v)) break;
      const size_t colon = v.rfind(':');
      int port = -1;
      if (colon == std::string::npos || colon == 0) {
        out.error = "--listen expects HOST:PORT, e.g. 127.0.0.1:8080";
        break;
      }
      const std::string p = v.substr(colon + 1);
      auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
      if (ec != std::errc() || end != p.data() + p.size() || port < 0 || port > 65535) {
        out.error = "--listen expects a port from 0 to 65535";
        break;
      }
      o.host = v.substr(0, colon);
      o.port = port;
    } else {
      out.error = "unknown option " + a;
      break;
    }
  }
  return out;
}

}  // namespace Terrace::Service
