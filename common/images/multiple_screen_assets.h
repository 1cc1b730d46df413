// A screen set of pictures in the voting and portal configurations: one folder URL with
// a file per screen-shape bucket ("iphonex.png", "ipad.jpg", ...). A plain record bound
// to JSON by field name; the voting and portal image slots pick the file.
#pragma once

#include <string>

#include "common/documents/json.h"

namespace Terrace {

struct MultipleScreenAssets {
  // The folder URL; file names are appended directly, so it ends with a slash.
  std::string parentUrl;
  // File extension without the dot ("png", "jpg"); read by the portal only.
  std::string format;
};
TERRACE_JSON_RECORD(MultipleScreenAssets, parentUrl, format)

}  // namespace Terrace
