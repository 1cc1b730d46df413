// terrace-service: the sample club's content host and game service, on loopback.
#include <cctype>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/club/validator.h"
#include "apps/service/content_check_memo.h"
#include "apps/service/game_service.h"
#include "apps/service/penalty_routes.h"
#include "apps/service/service_database.h"
#include "apps/service/service_options.h"
#include "apps/service/voting_routes.h"
#include "platform/environment.h"
#include "platform/settings.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

// The content is checked the way the player reads it before a fan can meet it: errors
// stop the service unless --allow-invalid-content, warnings are only reported. Videos
// are left to `terrace-club validate` (opening each one is most of the time it takes).
// Returns the exit status when the service must not start, else 0.
int CheckContent(const Terrace::Service::ServiceOptions& o, const std::string& fingerprint) {
  namespace Club = Terrace::Club;
  std::string why;
  auto source = Club::FolderSource(o.contentDir, &why);
  if (!source) return 0;  // nothing to check: the content host serves nothing
  Club::ValidateOptions options;
  options.checkVideos = false;
  const auto findings = Club::Validate(*source, options);
  std::size_t errors = 0;
  for (const auto& f : findings) errors += f.severity == Club::Severity::Error ? 1 : 0;
  const std::size_t warnings = findings.size() - errors;
  if (errors && !o.allowInvalidContent) {
    std::fprintf(stderr, "content does not validate: %zu error(s); start with --allow-invalid-content to serve it anyway\n",
                 errors);
  } else if (errors) {
    std::fprintf(stderr, "content does not validate: %zu error(s); serving it anyway (--allow-invalid-content)\n", errors);
  } else if (warnings) {
    std::fprintf(stderr, "content validates with %zu warning(s)\n", warnings);
  }
  std::fputs(Club::FormatText(findings).c_str(), stderr);
  if (!errors && !o.contentCheckMemo.empty()) Terrace::Service::RememberContentChecked(o.contentCheckMemo, fingerprint);
  return errors && !o.allowInvalidContent ? 2 : 0;
}

// The URL with the password as a parameter of its own (libpq reads "password=").
std::string WithPassword(const std::string& url, const std::string& password) {
  std::string encoded;
  for (const unsigned char c : password) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      encoded += hex;
    }
  }
  return url + (url.find('?') == std::string::npos ? "?" : "&") + "password=" + encoded;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace Terrace::Service;
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);  // request lines; flushed every 50 ms
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = ParseServiceOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "terrace-service: %s\n%s", parsed.error.c_str(), ServiceUsage());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(ServiceUsage(), stdout);
    return 0;
  }
  const ServiceOptions& o = parsed.options;
  ServiceConfig config;
  config.contentRoot = o.contentDir;
  config.webPlayerRoot = o.webPlayerDir;
  config.databasePath = o.databasePath;
  config.host = o.host;
  config.port = o.port;
  config.publicUrl = o.publicUrl;
  config.metricsHost = o.metricsHost;
  config.metricsPort = o.metricsPort;
  config.requestLogRate = o.requestLogRate;

  // --settings FILE, else $TERRACE_SETTINGS; environment variables win over the file.
  std::vector<std::string> settingsArgs;
  if (!o.settingsPath.empty()) settingsArgs = {"--settings", o.settingsPath};
  auto settings = Terrace::LoadSettingsFromArguments(settingsArgs, Terrace::CurrentEnvironment());
  if (!settings) {
    std::fprintf(stderr, "terrace-service: %s\n", settings.ErrorText().c_str());
    return 1;
  }
  config.secrets = {settings.Value().secretPenalty, settings.Value().secretVotingRead, settings.Value().secretVote,
                    settings.Value().secretSeasonVote};
  // A deployment keeps the database's password with the secrets (a file only the service
  // reads) rather than on the command line, where every user of the machine sees it.
  if (const std::string password = settings.Value().Get("TERRACE_DATABASE_PASSWORD");
      !password.empty() && Terrace::Service::ServiceDatabase::IsPostgresUrl(config.databasePath))
    config.databasePath = WithPassword(config.databasePath, password);

  // A restart on unchanged content (noted after a passed check) skips the check.
  const std::string fingerprint =
      o.contentCheckMemo.empty() ? std::string() : Terrace::Service::ContentFingerprint(o.contentDir);
  if (!fingerprint.empty() && Terrace::Service::ContentCheckedBefore(o.contentCheckMemo, fingerprint)) {
    std::fprintf(stderr, "content unchanged since its last check (%s)\n", o.contentCheckMemo.c_str());
  } else {
    if (const int refused = CheckContent(o, fingerprint)) return refused;
  }

  GameService service(config);
  RegisterPenaltyRoutes(service);
  RegisterVotingRoutes(service);
  if (auto started = service.Start(); !started) {
    std::fprintf(stderr, "terrace-service: %s\n", started.ErrorText().c_str());
    return 1;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a reader of the log that went away is no reason to stop
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("listening on %s\n", service.Url().c_str());
  if (service.MetricsPort() > 0) std::printf("metrics on %s/metrics\n", service.MetricsUrl().c_str());
  std::fflush(stdout);
  while (!stopRequested && service.Server().Running())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  service.Stop();
  std::printf("stopped\n");
  return 0;
}
