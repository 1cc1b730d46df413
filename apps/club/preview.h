// terrace-club preview: the screens a fan meets in each feature a content folder (or one
// document) holds, rendered headless through the real player and host on a throwaway
// terrace-service, at phone portrait, tall phone and tablet sizes, and one HTML contact
// sheet with every picture and the validator's findings beside them.
#pragma once

#include <set>
#include <string>

namespace Terrace::Club {

struct PreviewOptions {
  std::string target;    // a content folder or one document in it
  std::string out;       // the contact sheet's folder (index.html, shots/)
  std::string settings;  // a settings file for the service and the player ("" : none)
  std::string program;   // argv[0]-like, to find terrace-service, terrace-host and terrace-player
  std::string serviceBin, hostBin, playerBin;  // "" : next to terrace-club in the build
};

int Preview(const PreviewOptions& options, std::string& out, std::string& err);

}  // namespace Terrace::Club
