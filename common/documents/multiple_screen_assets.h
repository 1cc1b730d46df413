// A screen set of pictures in the voting and portal documents: one folder URL with a file
// per screen-shape bucket ("iphonex.png", "ipad.jpg", ...). A plain record bound to JSON by
// field name; the voting and portal image slots pick the file, the voting onboarding reads
// `isActive`. The per-shape names are carried, never read.
#pragma once

#include <string>

#include "common/documents/json.h"

namespace Terrace {

struct MultipleScreenAssets {
  // The folder URL; file names are appended directly, so it ends with a slash.
  std::string parentUrl;
  // File extension without the dot ("png", "jpg"); read by the portal only.
  std::string format;
  // Whether the set's page is shown (the voting instructions).
  bool isActive = false;
  std::string iphonex, iphone6p7p, iphone67, iphone5, iphone4, ipad, ipadretina, android;
};
TERRACE_JSON_RECORD(MultipleScreenAssets, parentUrl, format, isActive, iphonex, iphone6p7p, iphone67, iphone5, iphone4,
                    ipad, ipadretina, android)

}  // namespace Terrace
