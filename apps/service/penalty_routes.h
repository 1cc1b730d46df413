// The penalty game's routes of terrace-service: the score endpoint (a signed POST per
// goal, with the player's ticket in "X-Quillon-Ticket"; each accepted goal is stored with
// its session) and the leaderboard document, all time and this calendar month (UTC),
// best first. The paths are the ones the sample penalty document names.
#pragma once

#include <string_view>

namespace Terrace::Service {

class GameService;
class ServiceDatabase;

inline constexpr std::string_view kPenaltyScorePath = "/penalty/score";
inline constexpr std::string_view kPenaltyLeaderboardPath = "/penalty/leaderboard";  // + "_monthly"

// The points one goal may carry (the game sends 1 a goal); more is refused as malformed.
inline constexpr long long kMaxGoalPoints = 100;

// Adds the routes; call before Start().
void RegisterPenaltyRoutes(GameService& service);

// Makes the goals' tables in a transaction of their own (the service does it at start,
// through its schema steps; a test may on a database of its own).
void EnsurePenaltySchema(ServiceDatabase& database);

}  // namespace Terrace::Service
