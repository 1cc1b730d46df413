// The voting wheel as the match scene lays it out: twelve player cards on a wheel whose
// centre lies off the right edge (the cards' arc shows on the left), the highlight frame
// with the vote button and its confirmation window over the card at the wheel's left
// point, the recycling trigger behind the wheel and the snackbar, all wired to a
// VotingScreen. One builder; it owns nothing.
#pragma once

namespace Terrace {
class GameObject;
class Player;
}  // namespace Terrace

namespace MotmSubmodule {

class VotingScreen;

void BuildVotingWheel(Terrace::Player& player, Terrace::GameObject& screenObject, VotingScreen& screen);

}  // namespace MotmSubmodule
