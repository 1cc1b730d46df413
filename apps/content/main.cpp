// terrace-content: builds the sample club's content folder from content/ (documents,
// picture descriptions, sound recipes). Run by the build; also by hand:
//   terrace-content --source content --out build/debug/content [--fonts DIR] [--jobs N]
//   terrace-content --source content --check     (parse everything, write nothing)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/content/content_build.h"
#include "engine/ui/ui_fonts.h"

int main(int argc, char** argv) {
  Terrace::Content::BuildOptions options;
  options.fontDir = Terrace::UiFonts::FontDirectory();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "terrace-content: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--source") {
      options.sourceDir = value();
    } else if (arg == "--out") {
      options.outDir = value();
    } else if (arg == "--fonts") {
      options.fontDir = value();
    } else if (arg == "--jobs") {
      options.jobs = std::atoi(value().c_str());
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--check") {
      options.checkOnly = true;
    } else {
      std::fprintf(stderr,
                   "usage: terrace-content --source CONTENT_DIR (--out DIR | --check) [--fonts DIR] [--jobs N]\n");
      return 2;
    }
  }
  if (options.sourceDir.empty() || (options.outDir.empty() && !options.checkOnly)) {
    std::fprintf(stderr, "usage: terrace-content --source CONTENT_DIR (--out DIR | --check) [--fonts DIR] [--jobs N]\n");
    return 2;
  }
  auto result = Terrace::Content::BuildContent(options);
  if (!result) {
    std::fprintf(stderr, "terrace-content: %s\n", result.ErrorText().c_str());
    return 1;
  }
  const auto& s = result.Value();
  std::printf("terrace-content: %d documents, %d pictures, %d sounds%s%s\n", s.documents, s.pictures, s.sounds,
              options.checkOnly ? " checked" : " -> ", options.checkOnly ? "" : options.outDir.c_str());
  return 0;
}
