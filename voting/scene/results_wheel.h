// The results wheel as the match scene lays it out: twelve match cards on a wheel whose
// centre lies off the right edge, seen below the screen's heading, the recycling trigger
// behind it and the winners popup over the screen, all wired to an AllResultScreen. One
// builder, which returns the wheel for the scene's record; it owns nothing.
#pragma once

namespace Terrace {
class GameObject;
class Player;
}  // namespace Terrace

namespace MotmSubmodule {

class AllResultCarousel;
class AllResultScreen;

AllResultCarousel& BuildResultsWheel(Terrace::Player& player, Terrace::GameObject& screenObject, AllResultScreen& screen);

}  // namespace MotmSubmodule
