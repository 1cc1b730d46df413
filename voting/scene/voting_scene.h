// The match voting scenes, built in code (match_scene.cpp, season_scene.cpp,
// hub_scene.cpp, entry_scene.cpp): the match scene (the data side, the controller and its
// screens on one canvas, the popups and the black cover above it), the season scene (the
// data side, its controller, the season voting screen, the instructions and the loading
// overlay), the hub that the voting menus and the common dispatcher open (a choice
// between the match, the season and the user's details) and the user entry form. Each is
// one builder the player's scene table calls; they own nothing.
#pragma once

namespace Terrace {
class Player;
}

namespace MotmSubmodule {

void BuildVotingMatchScene(Terrace::Player& player);
void BuildVotingSeasonScene(Terrace::Player& player);
void BuildVotingHubScene(Terrace::Player& player);
// The user entry form (e-mail, first and last name) one build index above the hub.
void BuildUserEntryScene(Terrace::Player& player);
// The object the hub leaves across the load when it opens the user entry form, so that
// the form returns to the hub once the details are stored.
inline constexpr const char* kFromHubMarker = "UserEntryFromHub";

}  // namespace MotmSubmodule
