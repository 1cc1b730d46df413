/*
 * Finds a module file in a short list of folders, loads it and returns the address of one named
 * entry, or an error text that says which step failed.
 */
#include "engine/core/runtime_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace Terrace {

namespace {

std::vector<std::string> Folders() {
  std::vector<std::string> folders;
  // Unset and empty both mean that no folder is configured.
  if (const char* configured = std::getenv("TERRACE_MODULE_DIR"); configured && *configured)
    folders.emplace_back(configured);
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) folders.push_back(self.parent_path().string());
  folders.emplace_back(TERRACE_BUILD_MODULE_DIR);
  return folders;
}

}  // namespace

Result<void*> LoadModuleEntry(const std::string& fileName, const char* symbol) {
  std::string tried;
  for (const std::string& folder : Folders()) {
    const std::string path = folder + "/" + fileName;
    std::error_code ec;
    // A folder that is missing or unreadable counts as not having the file, and the search goes
    // on.
    if (!std::filesystem::is_regular_file(path, ec)) {
      tried += (tried.empty() ? "" : ", ") + folder;
      continue;
    }
    // Loaded once per process (a second dlopen finds the same one) and never unloaded.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // The first file found decides: if it fails to load, later folders are not tried, so the error
    // names the real cause.
    if (!handle) {
      const char* why = ::dlerror();
      return Error{"cannot load " + path + ": " + (why ? why : "unknown error")};
    }
    void* entry = ::dlsym(handle, symbol);
    if (!entry) return Error{path + " has no entry " + symbol};
    return entry;
  }
  return Error{"no " + fileName + " in " + tried};
}

}  // namespace Terrace
