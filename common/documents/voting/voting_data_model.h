// The voting feature's data model: the game service's payloads (the match list and the
// season feed, the user's score, history and prize, the leaderboard) as typed records
// bound to their JSON keys, and the plain view models several screens share. Records
// only: fetching and parsing into events belong to the voting feature; terrace-service
// writes its answers with the same records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/documents/json.h"

namespace MotmSubmodule {

// ---- Match list and season feed ---------------------------------------------------
// The class names are the payload's own (lower case included); members that share a
// class's name spell the type with its namespace.

// A candidate.
struct metaData {
  std::string playerName;  // "" marks an entry that is not a player
  std::string playerId;
  std::string playerNumber;  // shirt number
  // Head shot URL; nullopt when the document has none at all (an empty one stays "").
  std::optional<std::string> playerImage;
  std::string playerPosition;
  bool playerEnabled = false;
  bool correct = false;
  bool operator==(const metaData&) const = default;
};
TERRACE_JSON_RECORD(metaData, playerName, playerId, playerNumber, playerImage, playerPosition, playerEnabled, correct)

struct responses {
  std::string response;  // the candidate's id, sent back as the vote
  int64_t votes = 0;     // votes so far (sums saturate: vote_counts.h)
  MotmSubmodule::metaData metaData;
  bool operator==(const responses&) const = default;
};
TERRACE_JSON_RECORD(responses, response, votes, metaData)

// The match.
struct targetMetaData {
  std::string homeTeam;  // team code
  std::string awayTeam;
  std::string gameId;  // "Player of the Season" marks the season target
  bool correct = false;
  std::string title;
  bool operator==(const targetMetaData&) const = default;
};
TERRACE_JSON_RECORD(targetMetaData, homeTeam, awayTeam, gameId, correct, title)

struct targets {
  std::string targetName;  // the target's id: key of the vote flags and value of current_game
  double startTime = 0;    // voting opens, ms since 1970-01-01 UTC
  double endTime = 0;      // voting closes, ms since 1970-01-01 UTC
  std::vector<MotmSubmodule::responses> responses;
  targetMetaData metaData;
  bool operator==(const targets&) const = default;
};
TERRACE_JSON_RECORD(targets, targetName, startTime, endTime, responses, metaData)

struct TargetsDataModel {
  std::vector<MotmSubmodule::targets> targets;  // in the service's order
  bool operator==(const TargetsDataModel&) const = default;
};
TERRACE_JSON_RECORD(TargetsDataModel, targets)

// ---- User score -------------------------------------------------------------------

struct Score {
  int score = 0;
  std::string targetName;
  bool valid = false;
  std::string sessionId, sessionStart, sessionEnd;
  bool operator==(const Score&) const = default;
};
TERRACE_JSON_RECORD(Score, score, targetName, valid, sessionId, sessionStart, sessionEnd)

struct Users {
  std::string userName, userEmail, sessionId;
  MotmSubmodule::Score score;
  bool operator==(const Users&) const = default;
};
TERRACE_JSON_RECORD(Users, userName, userEmail, sessionId, score)

struct Scores {
  std::string targetName;
  int score = 0;
  bool valid = false;
  std::string sessionStart, sessionEnd;
  std::vector<MotmSubmodule::Users> users;
  bool operator==(const Scores&) const = default;
};
TERRACE_JSON_RECORD(Scores, targetName, score, valid, sessionStart, sessionEnd, users)

struct UserModel {
  std::vector<MotmSubmodule::Scores> scores;
  bool operator==(const UserModel&) const = default;
};
TERRACE_JSON_RECORD(UserModel, scores)

// ---- User history: one entry per past vote, `input` holding the voted response -----

namespace UserHistory {

struct Score {
  int score = 0;
  std::string targetName;
  bool valid = false;
  std::string input;
  std::string sessionId, sessionStart, sessionEnd;
  bool operator==(const Score&) const = default;
};
TERRACE_JSON_RECORD(Score, score, targetName, valid, input, sessionId, sessionStart, sessionEnd)

struct Users {
  std::string userName, userEmail, sessionId;
  bool bold = false;
  UserHistory::Score score;
  bool operator==(const Users&) const = default;
};
TERRACE_JSON_RECORD(Users, userName, userEmail, sessionId, bold, score)

struct Scores {
  std::string targetName;
  int score = 0;
  bool valid = false;
  std::string input;
  std::string sessionStart, sessionEnd;
  std::vector<UserHistory::Users> users;
  bool operator==(const Scores&) const = default;
};
TERRACE_JSON_RECORD(Scores, targetName, score, valid, input, sessionStart, sessionEnd, users)

struct UserHistoryModel {
  std::vector<UserHistory::Scores> scores;
  bool operator==(const UserHistoryModel&) const = default;
};
TERRACE_JSON_RECORD(UserHistoryModel, scores)

}  // namespace UserHistory

using UserHistory::UserHistoryModel;

// ---- Prize ------------------------------------------------------------------------

struct UserPrizes {
  std::string target;                // the target name
  std::string prizeUrl;              // prize picture
  std::string prizeClickthroughUrl;  // page opened when the prize is tapped
  bool operator==(const UserPrizes&) const = default;
};
TERRACE_JSON_RECORD(UserPrizes, target, prizeUrl, prizeClickthroughUrl)

// ---- Leaderboard ------------------------------------------------------------------

struct scoreData {
  std::string targetName;
  int score = 0;
  std::string sessionId, sessionStart, sessionEnd;
  bool operator==(const scoreData&) const = default;
};
TERRACE_JSON_RECORD(scoreData, targetName, score, sessionId, sessionStart, sessionEnd)

// A ranked row.
struct users {
  std::string userName;
  std::string sessionId;
  bool bold = false;  // the requesting user's own row
  scoreData score;
  bool operator==(const users&) const = default;
};
TERRACE_JSON_RECORD(users, userName, sessionId, bold, score)

struct scores {
  std::string targetName;
  int score = 0;
  std::string sessionStart, sessionEnd;
  std::vector<MotmSubmodule::users> users;  // ranked, best first
  bool operator==(const scores&) const = default;
};
TERRACE_JSON_RECORD(scores, targetName, score, sessionStart, sessionEnd, users)

struct LeaderboardModel {
  std::vector<MotmSubmodule::scores> scores;
  bool operator==(const LeaderboardModel&) const = default;
};
TERRACE_JSON_RECORD(LeaderboardModel, scores)

// One player of the player standings; a value (copied, not shared).
struct LeaderboardPlayerDetails {
  std::string Name;
  std::string PlayerID;
  std::string HeadShotURL;
  int Score = 0;  // number of targets the player won
  bool operator==(const LeaderboardPlayerDetails&) const = default;
};

// ---- View models the screens build ------------------------------------------------

// One winning player of a match card.
struct Winners {
  std::string Name, Number;
  std::string VotingPercent;  // whole percentage as decimal text
  std::string Position, HeadshotUrl;
  bool operator==(const Winners&) const = default;
};

struct MultipleWinnersModel {
  std::vector<MotmSubmodule::Winners> Winners;
};

// One match card.
struct MatchCardModel {
  int CardIndex = 0;
  std::string TargetName;
  std::string HomeTeamURL, AwayTeamURL;
  std::string GameNumber;
  std::string YourAnswer;  // the user's vote
  bool CurrentGame = false;
  std::vector<std::string> WinnerURL;
  std::vector<MotmSubmodule::Winners> Winners;
  bool isVotingDone = false;
  bool isFutureGame = false;
  bool isLiveGame = false;
  std::string GameId;
  std::string homeTeam, awayTeam;
  std::string Title;
  bool IsLiveButVoted = false;
};

// One candidate card on the voting wheel.
struct PlayerCarouselCardModel {
  int CardIndex = 0;
  std::string ResponseID;  // what a vote for this player sends
  std::string Name, Number, Position;
  std::optional<std::string> HeadShotURL;  // nullopt: the candidate has no picture address
  std::string VoteScore = "0";  // whole percentage as decimal digits
  bool alreadyVoted = false;    // the card shows VoteScore
  bool IsUserVote = false;
};

// ---- Parsing ----------------------------------------------------------------------
// Each yields nothing when the text is not a JSON object.

// A match list keeps at most this many targets and each target this many candidates
// (a season has some sixty matches, a squad some forty players); the rest is dropped
// with a warning, so that a hostile list cannot stall the screens that go through it.
inline constexpr size_t kMaxTargets = 500;
inline constexpr size_t kMaxCandidatesPerTarget = 100;

// The match list or season feed within those bounds; a target whose name or a candidate
// whose id is not plain text (engine/core/plain_text.h) is left out with a warning.
std::optional<TargetsDataModel> ParseTargetsDataModel(std::string_view text);
std::optional<UserModel> ParseUserModel(std::string_view text);
std::optional<UserHistoryModel> ParseUserHistoryModel(std::string_view text);
std::optional<UserPrizes> ParseUserPrizes(std::string_view text);
std::optional<LeaderboardModel> ParseLeaderboardModel(std::string_view text);

}  // namespace MotmSubmodule
