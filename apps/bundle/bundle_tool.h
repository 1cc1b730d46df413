// What terrace-bundle does, as functions the tool and the tests call: pack a folder into
// one bundle (every file by its lower-case path below the folder, sorted; images as
// images, everything else as text), and build a team's bundle location from a folder of
// bundle folders: <out>/Android/<bundle> for each and the manifest bundle <out>/Android/Android.
#pragma once

#include <string>
#include <vector>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/result.h"

namespace Terrace::BundleTool {

// The bundle's bytes.
Result<std::string> PackFolder(const std::string& bundleName, const std::string& folder);
// The bundles written, by name, in the order of their folder names.
Result<std::vector<std::string>> BuildTeam(const std::string& sourceFolder, const std::string& outFolder);
// The tool's command line (program name excluded); the exit code.
int Run(const std::vector<std::string>& args);

}  // namespace Terrace::BundleTool
