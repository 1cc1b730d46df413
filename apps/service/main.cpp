// terrace-service: the sample club's content host and game service, on loopback.
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/service/game_service.h"
#include "apps/service/penalty_routes.h"
#include "apps/service/service_options.h"
#include "apps/service/voting_routes.h"
#include "platform/environment.h"
#include "platform/settings.h"

namespace {
// A volatile sig_atomic_t is a kind of object the language lets a signal handler write, so
// OnSignal only sets it and the loop in main does the real work.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  using namespace Terrace::Service;
  // The buffer has to be set before anything else is done with stdout.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);  // request lines; flushed every 50 ms
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = ParseServiceOptions(args);
  // Exit codes: 2 for a bad command line, 1 when the settings or the start fail, 0 after help or
  // an ordinary stop.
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
  config.databasePath = o.databasePath;
  config.host = o.host;
  config.port = o.port;
  config.publicUrl = o.publicUrl;

  // --settings FILE, else $TERRACE_SETTINGS; environment variables win over the file.
  std::vector<std::string> settingsArgs;
  if (!o.settingsPath.empty()) settingsArgs = {"--settings", o.settingsPath};
  auto settings = Terrace::LoadSettingsFromArguments(settingsArgs, Terrace::CurrentEnvironment());
  if (!settings) {
    std::fprintf(stderr, "terrace-service: %s\n", settings.ErrorText().c_str());
    return 1;
  }
  // Filled by position, so the order here must follow the order of the members.
  config.secrets = {settings.Value().secretPenalty, settings.Value().secretVotingRead, settings.Value().secretVote,
                    settings.Value().secretSeasonVote};

  GameService service(config);
  // Routes go in before Start(), since the server wants them before it listens. Their handlers
  // keep a reference to service, which must outlive them.
  RegisterPenaltyRoutes(service);
  RegisterVotingRoutes(service);
  if (auto started = service.Start(); !started) {
    std::fprintf(stderr, "terrace-service: %s\n", started.ErrorText().c_str());
    return 1;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a reader of the log that went away is no reason to stop
  // Installed only once the service has started; until then Ctrl-C ends the process in the default
  // way.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("listening on %s\n", service.Url().c_str());
  // stdout is fully buffered, so without this flush whoever waits for the address would not see it
  // yet.
  std::fflush(stdout);
  // A signal is noticed within about 50 ms; the loop also ends if the server stops running by
  // itself.
  while (!stopRequested && service.Server().Running())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  service.Stop();
  std::printf("stopped\n");
  return 0;
}
