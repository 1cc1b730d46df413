/*
 * Copies one record of handles into every voting part found, inactive ones included, replacing
 * what they held.
 */
#include "voting/screens/voting_parts.h"

#include "engine/core/game_object.h"
#include "engine/core/player.h"

namespace MotmSubmodule {

void HandOutParts(Terrace::Player& player, const VotingParts& parts) {
  for (VotingPart* part : player.FindObjectsOfType<VotingPart>(Terrace::IncludeInactive::Yes)) part->parts = parts;
}

}  // namespace MotmSubmodule
