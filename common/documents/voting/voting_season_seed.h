// The voting season a club hands terrace-service (content/documents/service/
// voting_season.json): the squad, the matches and the season-long votes with their
// windows in hours from the start of the current UTC day, and sample fans. The service
// reads its seed into these records, and the content tool checks club folders against them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/documents/json.h"
#include "common/documents/languages.h"

namespace Terrace::VotingSeason {

struct SeedText {  // one text in the languages of the language table: {"es": ..., "ca": ...}
  Terrace::Languages::PerLanguage<std::string> byLanguage;
};
constexpr auto TerraceJsonFields(const SeedText*) {
  return Terrace::Json::Fields(Terrace::Json::Field("", &SeedText::byLanguage));
}

struct SeedPlayer {
  std::string id, name, number;
  std::string position;  // a key of the seed's positions
  std::string image;
  bool enabled = true;  // false: listed, but not votable (injured)
};
TERRACE_JSON_RECORD(SeedPlayer, id, name, number, position, image, enabled)

struct SeedPrize {
  std::string prizeUrl, prizeClickthroughUrl;
};
TERRACE_JSON_RECORD(SeedPrize, prizeUrl, prizeClickthroughUrl)

struct SeedTarget {
  std::string targetName, gameId, homeTeam, awayTeam;
  SeedText title;
  double startHours = 0, endHours = 0;  // from the start of the current UTC day
  std::vector<std::string> players;     // squad ids, in the order of the responses
  std::map<std::string, int> votes;     // votes cast before the service kept them, by player id
  SeedPrize prize;                      // for the users who picked a winner
};
TERRACE_JSON_RECORD(SeedTarget, targetName, gameId, homeTeam, awayTeam, title, startHours, endHours, players, votes,
                    prize)

struct SeedFan {
  std::string userName, userEmail, sessionId;
  bool share = false;                        // consents to be listed
  std::map<std::string, std::string> votes;  // target name -> player id
};
TERRACE_JSON_RECORD(SeedFan, userName, userEmail, sessionId, share, votes)

struct Seed {
  std::map<std::string, SeedText> positions;
  std::vector<SeedPlayer> squad;
  std::vector<SeedTarget> matches;
  std::vector<SeedTarget> season;
  std::vector<SeedFan> fans;
};
TERRACE_JSON_RECORD(Seed, positions, squad, matches, season, fans)

}  // namespace Terrace::VotingSeason
