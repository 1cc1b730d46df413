// The penalty game's routes of terrace-service: the score endpoint (a signed POST per
// goal, with the player's ticket in "X-Quillon-Ticket"; each accepted goal is stored with
// its session) and the leaderboard document, all time and this calendar month (UTC),
// best first. The paths are the ones the sample penalty document names.
#pragma once

#include <string>
#include <string_view>

#include "apps/service/service_database.h"

namespace Terrace::Service {

class GameService;

inline constexpr std::string_view kPenaltyScorePath = "/penalty/score";
inline constexpr std::string_view kPenaltyLeaderboardPath = "/penalty/leaderboard";  // + "_monthly"

// The points one goal may carry (the game sends 1 a goal); more is refused as malformed.
inline constexpr long long kMaxGoalPoints = 100;

// Adds the routes; call before Start().
void RegisterPenaltyRoutes(GameService& service);

// The statements that make the goals' tables and totals, or bring those of an earlier
// release up to date (a schema step runs them at start, see schema_migrations.h).
std::string PenaltySchemaSql(SqlDialect dialect);
// Runs them in a transaction of their own.
void EnsurePenaltySchema(ServiceDatabase& database);

}  // namespace Terrace::Service
