// DrovsShooter::Scores and DrovsShooter::Score: the leaderboard service's per-contest
// score records in the shooter's own shape; Scores lists the game's User records
// (penalty/score_system.h), whose JSON binding is declared here. Plain records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/documents/json.h"
#include "penalty/score_system.h"

namespace Penalty {
// The submitted player as a JSON record (scoreInfo is the leaderboard's ScoreInfo).
TERRACE_JSON_RECORD(User, userName, userEmail, sessionId, scoreInfo)
}  // namespace Penalty

namespace DrovsShooter {

struct Scores {
  std::string targetName;
  int32_t score = 0;
  std::string sessionStart;
  std::string sessionEnd;
  std::vector<Penalty::User> users;
};
TERRACE_JSON_RECORD(Scores, targetName, score, sessionStart, sessionEnd, users)

struct Score {
  std::string targetName;
  int32_t score = 0;
  std::string sessionId;
  std::string sessionStart;
  std::string sessionEnd;
};
TERRACE_JSON_RECORD(Score, targetName, score, sessionId, sessionStart, sessionEnd)

}  // namespace DrovsShooter
