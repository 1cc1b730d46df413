// The penalty game's scene, built in code: the managers (document, pictures, flow,
// score, sound, share card), the shooting kit's hooks, every panel of the game in the
// club's look with its slots skinned from the document, and an empty root "Pitch" where
// the stadium goes. UI objects are named like the fields that hold them ("playButton").
#pragma once

namespace Terrace {
class Player;
}

namespace Penalty {

void BuildPenaltyScene(Terrace::Player& player);

}  // namespace Penalty
