// Builds the sample club's content folder, the one terrace-service serves: copies the
// documents of content/documents as they are (placeholders stay for the service to fill
// in), paints every picture of content/media/pictures.txt and synthesises every sound
// recipe of content/media/sounds into WAV files. Run at build time by terrace-content.
#pragma once

#include <string>

#include "platform/result.h"

namespace Terrace::Content {

struct BuildOptions {
  std::string sourceDir;  // the repository's content/ folder
  std::string outDir;     // replaced entirely by the build
  std::string fontDir;    // DejaVu fonts
  int jobs = 0;           // worker threads; 0: one per core
  bool checkOnly = false; // parse every source, write nothing
  bool verbose = false;   // print each picture with its time
};

struct BuildSummary {
  int documents = 0;
  int pictures = 0;
  int sounds = 0;
};

// Where the sound files go inside the content folder.
inline constexpr const char* kSoundFolder = "/sounds/";

// Errors name the file and line: "media/pictures.txt: line 7: unknown kind 'crests'".
Result<BuildSummary> BuildContent(const BuildOptions& options);

}  // namespace Terrace::Content
