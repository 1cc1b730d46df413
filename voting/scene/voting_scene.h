// The match voting scenes, built in code (match_scene.cpp, season_scene.cpp, hub_scene.cpp): the match scene (the data side, the controller
// and its screens on one canvas, the popups and the black cover above it), the season
// scene (the data side, its controller, the season voting screen, the instructions and
// the loading overlay) and the hub
// that the voting menus and the common dispatcher open (a choice between the match and
// the season). Each is one builder the player's scene table calls; they own nothing.
#pragma once

namespace Terrace {
class Player;
}

namespace MotmSubmodule {

void BuildVotingMatchScene(Terrace::Player& player);
void BuildVotingSeasonScene(Terrace::Player& player);
void BuildVotingHubScene(Terrace::Player& player);

}  // namespace MotmSubmodule
