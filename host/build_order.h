// The build's scenes: one build index and name each, in one place. The fixed loads of
// the features settle part of the order (face paint start 1 and camera 2, the voting
// menus' 3, 4 and 5, the common dispatcher's table); the user entry screen moves one
// index down or up, so it stands right above the hub; the rest follows them. The host
// app opens a feature by writing its scene_id, which here equals its build index.
#pragma once

#include <array>
#include <string_view>

namespace Terrace::Build {

struct SceneEntry {
  int buildIndex;
  std::string_view name;     // scene name, for LoadScene by name
  std::string_view feature;  // what `terrace-host open` calls it ("" for no feature)
};

inline constexpr int kStart = 0;
inline constexpr int kFacepaintStart = 1;
inline constexpr int kFacepaintCamera = 2;
inline constexpr int kVotingMatch = 3;
inline constexpr int kVotingSeason = 4;
inline constexpr int kVotingHub = 5;
inline constexpr int kUserEntry = 6;  // one above the hub: its Back returns there, Next goes on
inline constexpr int kPenaltyGame = 7;
inline constexpr int kPortal = 8;
inline constexpr int kGallery = 9;
inline constexpr int kFacepaintTeams = 10;

inline constexpr std::array kScenes = {
    SceneEntry{kStart, "Start", ""},
    SceneEntry{kFacepaintStart, "FacepaintStart", "facepaint"},
    SceneEntry{kFacepaintCamera, "FacepaintCamera", ""},
    SceneEntry{kVotingMatch, "VotingMatch", "voting"},
    SceneEntry{kVotingSeason, "VotingSeason", "season"},
    SceneEntry{kVotingHub, "VotingHub", "hub"},
    SceneEntry{kUserEntry, "UserEntry", "entry"},
    SceneEntry{kPenaltyGame, "PenaltyGame", "penalty"},
    SceneEntry{kPortal, "Portal", "portal"},
    SceneEntry{kGallery, "Gallery", "gallery"},
    SceneEntry{kFacepaintTeams, "FacepaintTeams", "teams"},
};

// The scene_id that opens a feature, or -1.
constexpr int SceneIdOf(std::string_view feature) {
  for (const auto& s : kScenes)
    if (!s.feature.empty() && s.feature == feature) return s.buildIndex;
  return -1;
}

}  // namespace Terrace::Build
