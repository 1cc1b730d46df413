// The voting wheel as the voting scenes lay it out: twelve player cards on a wheel whose
// centre lies off the right edge (the cards' arc shows on the left), the highlight frame
// with the vote button and its confirmation window over the card at the wheel's left
// point, the recycling trigger behind the wheel and the snackbar, wired to a VotingScreen
// (the match) or handed out as parts (the season screen wires its own). Builders; they
// own nothing.
#pragma once

namespace Terrace {
class CanvasGroup;
class GameObject;
class Player;
class Text;
}  // namespace Terrace

namespace MotmSubmodule {

class Carousel;
class LoadPlayerCarouselCardDataTrigger;
class PlayerHighlightCard;
class VotingScreen;

// What a screen wires itself to; every part lives under the screen object.
struct VotingWheelParts {
  Terrace::GameObject* carousel = nullptr;  // the wheel's holder
  Terrace::GameObject* wheel = nullptr;     // its twelve children are the cards
  LoadPlayerCarouselCardDataTrigger* trigger = nullptr;
  Terrace::CanvasGroup* snackbar = nullptr;  // starts hidden
  Terrace::Text* snackBarText = nullptr;
  Terrace::Text* weekNumber = nullptr;  // the line over the wheel
  Carousel* turning = nullptr;          // the wheel's component, for the scene's record
  PlayerHighlightCard* highlight = nullptr;  // likewise the frame
};

// The wheel turns below a band of `headingBand` units at the top of the screen object,
// cut off at its edge; the frame stays at the object's centre.
VotingWheelParts BuildVotingWheelParts(Terrace::Player& player, Terrace::GameObject& screenObject, float headingBand);
VotingWheelParts BuildVotingWheel(Terrace::Player& player, Terrace::GameObject& screenObject, VotingScreen& screen);

}  // namespace MotmSubmodule
