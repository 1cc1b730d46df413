// terrace-bundle: builds asset bundles and a team's manifest from folders (see bundle_tool.h).
#include <string>
#include <vector>

#include "apps/bundle/bundle_tool.h"

int main(int argc, char** argv) {
  return Terrace::BundleTool::Run(std::vector<std::string>(argv + 1, argv + argc));
}
