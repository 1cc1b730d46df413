/*
 * Checks for a display and starts xdg-open as a child process, leaving a detached thread to
 * collect its exit.
 */
#include "platform/desktop_launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>
#include <vector>

extern "C" char** environ;

namespace Terrace {

bool HasDesktopDisplay(const Environment& environment) {
  return !EnvironmentValue(environment, "DISPLAY").empty() || !EnvironmentValue(environment, "WAYLAND_DISPLAY").empty();
}

Status OpenOnDesktop(const std::string& target) {
  std::string program = "xdg-open";
  std::vector<char*> args{program.data(), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid = 0;
  // The error number is the return value here, not errno.
  if (int e = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, args.data(), environ); e != 0)
    return Error{"cannot start xdg-open: " + std::string(std::strerror(e))};
  // Without a wait the finished child would stay a zombie; pid is copied because this function
  // returns first.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return {};
}

}  // namespace Terrace
