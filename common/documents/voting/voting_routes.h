// Where the game service answers the voting features, and the vote they post: one home
// for the client (voting/) and terrace-service (apps/service/). Paths are relative to
// the service's address (settings' gameService); the document may name others.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/documents/json.h"

namespace MotmSubmodule {

// The paths the sample voting document names.
inline constexpr std::string_view kVotingTargetsPath = "/motm/targets";
inline constexpr std::string_view kVotingLeaderboardPath = "/motm/leaderboard";
inline constexpr std::string_view kVotingPrizesPath = "/motm/prizes";
inline constexpr std::string_view kVotingHistoryPath = "/motm/history";
inline constexpr std::string_view kVotingScorePath = "/motm/score";  // GET: the user's score; POST: a vote
// The ones the features have built in.
inline constexpr std::string_view kSoccerLeaderboardPath = "/argame2/scores/leaderboard/soccerar";
inline constexpr std::string_view kSeasonFeedPath = "/argame2/tarvex/questions";  // the client adds "?v=2"
inline constexpr std::string_view kVisibilityPath = "/argame2/glorbens/visibility";
inline constexpr std::string_view kSeasonVotePath = "/argame2/score";

// The body of a vote (match or season), as posted and as the service reads it.
struct VoteScore {
  std::optional<std::string> input, targetName;
  std::optional<bool> valid;
};
TERRACE_JSON_RECORD(VoteScore, input, targetName, valid)

struct VoteUser {
  std::optional<std::string> userName, userEmail, sessionId;
  VoteScore score;
};
TERRACE_JSON_RECORD(VoteUser, userName, userEmail, sessionId, score)

struct VoteBody {
  VoteUser user;
};
TERRACE_JSON_RECORD(VoteBody, user)

// The body's text as the features post it: {"user": {"userName":"...","userEmail":"...",
// "sessionId":"...","score":{"input":"...","targetName":"...","valid":true}}}; absent
// texts are written empty.
std::string WriteVoteBody(const VoteBody& body);

}  // namespace MotmSubmodule
