// Command-line options of terrace-service.
#pragma once

#include <string>
#include <vector>

namespace Terrace::Service {

struct ServiceOptions {
  std::string contentDir = "content";
  std::string webPlayerDir;  // the browser's player served under /play/; empty: none
  std::string databasePath = "terrace-service.db";
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string publicUrl;     // default: the listening address
  std::string settingsPath;  // default: $TERRACE_SETTINGS
  bool allowInvalidContent = false;  // serve content with validation errors (and say so)
  // The operators' address (/metrics, /healthz, /readyz): loopback on a free port unless
  // given; metricsPort -1: none.
  std::string metricsHost = "127.0.0.1";
  int metricsPort = 0;
  double requestLogRate = 200;
  std::string contentCheckMemo;  // a note of the content's last passed check ("": none)  // request log lines a second (0: every line)
  bool help = false;
};

struct ParsedServiceOptions {
  ServiceOptions options;
  std::string error;
};

ParsedServiceOptions ParseServiceOptions(const std::vector<std::string>& args);
const char* ServiceUsage();

}  // namespace Terrace::Service
