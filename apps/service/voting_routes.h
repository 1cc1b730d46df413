// The match voting routes of terrace-service: the match list and the season feed with
// live counts from the stored votes, the signed reads of a user's score, history and
// prize, the leaderboards of consenting users, the consent and the two signed vote
// POSTs. The season (matches, candidates, windows, prizes, sample fans) comes from a
// seed file in the content folder; its times are hours from the start of the service's
// current UTC day, so the open match is open whenever the service runs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "apps/service/signed_request.h"
#include "common/documents/voting/voting_routes.h"

namespace Terrace::Service {

class GameService;
class ServiceDatabase;

// The paths, shared with the voting feature (common/documents/voting/voting_routes.h).
using MotmSubmodule::kSeasonFeedPath;
using MotmSubmodule::kSeasonVotePath;
using MotmSubmodule::kSoccerLeaderboardPath;
using MotmSubmodule::kVisibilityPath;
using MotmSubmodule::kVotingHistoryPath;
using MotmSubmodule::kVotingLeaderboardPath;
using MotmSubmodule::kVotingPrizesPath;
using MotmSubmodule::kVotingScorePath;
using MotmSubmodule::kVotingTargetsPath;

// The seed, as a URL path inside the content folder ({{SERVICE_URL}} is filled in).
inline constexpr std::string_view kVotingSeedPath = "/service/voting_season.json";


struct VotingRoutesOptions {
  // Milliseconds since 1970 UTC; the system clock when empty (tests move it).
  std::function<long long()> clockMs;
  std::string seedPath = std::string(kVotingSeedPath);
};

// Adds the routes; call before Start(). The seed is read on the first voting request.
void RegisterVotingRoutes(GameService& service, VotingRoutesOptions options = {});

// Makes the votes' tables in a transaction of their own (the service does it at start,
// through its schema steps; a test may on a database of its own).
void EnsureVotingSchema(ServiceDatabase& database);

}  // namespace Terrace::Service
