// The app's private data folder on the desktop: where the preference file, the save
// files and the device identifier live. $XDG_DATA_HOME/terrace, else
// $HOME/.local/share/terrace. It only names and creates folders; it owns no files.
#pragma once

#include <string>

#include "platform/environment.h"
#include "engine/core/result.h"

namespace Terrace {

// An error when neither an absolute XDG_DATA_HOME nor HOME is set.
Result<std::string> DefaultDataFolder(const Environment& environment);
Result<std::string> DefaultDataFolder();  // from this process's environment

// Creates the folder and its parents (mode 0700 for new ones); fine if it exists.
Status EnsureFolder(const std::string& path);

}  // namespace Terrace
