/*
 * Works out where the app keeps its data from an environment snapshot, and creates a folder path
 * one level at a time, stopping at the first level that fails.
 */
#include "platform/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace Terrace {

Result<std::string> DefaultDataFolder(const Environment& environment) {
  // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
  std::string xdg = EnvironmentValue(environment, "XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg + "/terrace";
  std::string home = EnvironmentValue(environment, "HOME");
  if (!home.empty()) return home + "/.local/share/terrace";
  return Error{"no data folder: neither XDG_DATA_HOME nor HOME is set"};
}

Result<std::string> DefaultDataFolder() { return DefaultDataFolder(CurrentEnvironment()); }

Status EnsureFolder(const std::string& path) {
  if (path.empty()) return Error{"cannot create a folder with an empty path"};
  std::filesystem::path target(path);
  std::filesystem::path current;
  for (const auto& part : target) {
    current /= part;
    // The root needs no creating, and a trailing slash leaves an empty last part.
    if (part.empty() || part == "/") continue;
    if (::mkdir(current.c_str(), 0700) == 0) continue;
    // Saved at once, because the stat below may overwrite errno.
    int error = errno;
    struct stat info {};
    // Stat follows links, so a link to a folder counts as one, as does a folder another process
    // has just made.
    if (error == EEXIST && ::stat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    if (error == EEXIST) return Error{"not a folder: " + current.string()};
    return Error{"cannot create folder " + current.string() + ": " + std::strerror(error)};
  }
  return {};
}

}  // namespace Terrace
