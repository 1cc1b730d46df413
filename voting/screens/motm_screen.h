// The voting scene's screens and modes as the controller and the headline bar name them.
// Values only.
#pragma once

namespace MotmSubmodule {

enum class MotmScreen { Instruction = 0, Voting = 1, AllResult = 2, Leaderboard = 3, Rewards = 4 };
enum class MotmGameMode { Pre = 0, Live = 1, Post = 2 };

}  // namespace MotmSubmodule
