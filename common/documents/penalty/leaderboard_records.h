// The penalty leaderboard document's records (keys exactly as the fields): what the game
// reads from its leaderboard endpoint and what terrace-service writes there. Plain
// records only; fetching and showing the list is the game's UIScrollController.
#pragma once

#include <string>
#include <vector>

#include "common/documents/json.h"

namespace Penalty {

struct ScoreInfo {
  int score = 0;
  std::string targetName, sessionId, sessionStart, sessionEnd;
};
TERRACE_JSON_RECORD(ScoreInfo, score, targetName, sessionId, sessionStart, sessionEnd)

struct LeaderBoardUser {
  std::string userName;  // as submitted: initial, blank, last name
  std::string sessionId;
  ScoreInfo score;
};
TERRACE_JSON_RECORD(LeaderBoardUser, userName, sessionId, score)

struct Score {
  std::string targetName;
  int score = 0;
  std::string sessionStart, sessionEnd;
  std::vector<LeaderBoardUser> users;  // best first
};
TERRACE_JSON_RECORD(Score, targetName, score, sessionStart, sessionEnd, users)

struct LeaderBoardData {
  std::vector<Score> scores;
};
TERRACE_JSON_RECORD(LeaderBoardData, scores)

}  // namespace Penalty
