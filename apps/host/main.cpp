// terrace-host: the host stand-in, a command-line club app around terrace-player.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "apps/host/host_commands.h"

namespace {
// A signal handler may do very little, so it only sets this flag; the command gets a pointer to it
// in the context.
volatile std::sig_atomic_t interrupted = 0;
void OnSignal(int) { interrupted = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // With SIGPIPE ignored, writing to a socket whose other end has closed returns an error instead
  // of ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  char self[4096];
  // readlink adds no terminating zero, so the string below is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  Terrace::Host::HostContext context;
  context.environment = Terrace::CurrentEnvironment();
  context.out = &std::cout;
  context.err = &std::cerr;
  context.selfExecutable = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv[0]);
  context.interrupted = &interrupted;
  return Terrace::Host::RunHostCommand(std::vector<std::string>(argv + 1, argv + argc), context);
}
