/*
 * Lends out the held document, or one static default whose reference stays valid.
 */
#include "voting/data/voting_config.h"

namespace MotmSubmodule {

const ::MotmSubmodule::ConfigModel& Config::Model() const {
  static const ::MotmSubmodule::ConfigModel empty;
  return ConfigModel ? *ConfigModel : empty;
}

}  // namespace MotmSubmodule
