// The cache section `global` that every feature document carries: whether pictures are
// kept on the device between runs and the token whose change drops them. A plain record
// bound to JSON; each feature's root record has one as its `global` field.
#pragma once

#include <string>

#include "common/documents/json.h"

namespace Terrace {

struct Global {
  std::string errorMessage;  // carried in the document, never shown
  std::string crc;           // a new value drops the device's stored pictures
  bool useCache = false;     // keep downloaded pictures between runs
};
TERRACE_JSON_RECORD(Global, errorMessage, crc, useCache)

}  // namespace Terrace
