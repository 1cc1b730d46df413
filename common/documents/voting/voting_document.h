// The voting document's records and its holder `MotmSubmodule::Config`. Records only:
// no fetching, no screens, no behaviour. The voting feature fills the holder from its
// data side; the face paint start-up popup fills the same holder to read its own block.
//
// The one crossing between features goes through this header: both voting/ and
// facepaint/ include it, and neither includes the other's headers. Only the document's
// records and the holder live here; whatever acts on them stays in its feature.
#pragma once

#include "common/documents/config_holder.h"
#include "common/documents/voting/voting_config_model.h"

namespace MotmSubmodule {

// `MotmSubmodule.Config`: the voting document's holder (first one created is Instance()).
using Config = Terrace::ConfigHolder<ConfigModel>;

}  // namespace MotmSubmodule
