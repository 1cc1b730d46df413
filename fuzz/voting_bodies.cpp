// Fuzzes the game service's voting routes with the bodies fans post: one service (SQLite
// in a temporary folder, a small seed, a fixed clock) runs for the whole process on a
// loopback port; each input is the body of a match or season vote, signed as a client
// signs it whenever its fields are there. Properties: the service answers every body
// (never a 5xx, never a dropped connection); a vote it accepts has plain fields within
// their bounds (a name without bidirectional controls or line separators); it keeps
// answering after each input.
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "apps/service/game_service.h"
#include "apps/service/signed_request.h"
#include "apps/service/voting_routes.h"
#include "common/documents/json.h"
#include "engine/core/plain_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/digests.h"

namespace FuzzVoting {

struct Score {
  std::optional<std::string> input, targetName;
};
TERRACE_JSON_RECORD(Score, input, targetName)
struct User {
  std::optional<std::string> userName, userEmail, sessionId;
  Score score;
};
TERRACE_JSON_RECORD(User, userName, userEmail, sessionId, score)
struct Body {
  User user;
};
TERRACE_JSON_RECORD(Body, user)

}  // namespace FuzzVoting

namespace {

constexpr const char* kVoteSecret = "VoteSecretVoteSecretVoteSecretVoteSecret";
constexpr const char* kSeasonSecret = "SeasonSecretSeasonSecretSeasonSecret1234";
constexpr long long kNowMs = 1750000000000LL;

constexpr const char* kSeed = R"json({
  "squad": [{"id": "7", "name": "Hugo", "number": "7", "position": "FW"},
            {"id": "9", "name": "Unai", "number": "9", "position": "FW"}],
  "matches": [{"targetName": "J2", "gameId": "2", "homeTeam": "PEN", "awayTeam": "DMV",
               "startHours": -1, "endHours": 18, "players": ["7", "9"]}],
  "season": [{"targetName": "POTS", "gameId": "Player of the Season", "startHours": -1000, "endHours": 1000,
              "players": ["7", "9"]}]
})json";

struct Service {
  std::filesystem::path dir;
  std::unique_ptr<Terrace::Service::GameService> service;
  std::unique_ptr<httplib::Client> client;

  Service() {
    char pattern[] = "/tmp/terrace-fuzz-voting-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir / "content/service");
    std::ofstream(dir / "content/service/voting_season.json") << kSeed;
    Terrace::Service::ServiceConfig config;
    config.contentRoot = (dir / "content").string();
    config.databasePath = (dir / "service.db").string();
    config.secrets = {"", "", kVoteSecret, kSeasonSecret};
    config.logRequests = false;
    service = std::make_unique<Terrace::Service::GameService>(config);
    Terrace::Service::VotingRoutesOptions options;
    options.clockMs = [] { return kNowMs; };
    Terrace::Service::RegisterVotingRoutes(*service, options);
    if (!service->Start().Ok()) Terrace::Fuzz::Fail(__FILE__, __LINE__, "the service did not start", "");
    client = std::make_unique<httplib::Client>("127.0.0.1", service->Port());
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);  // no delayed-ACK wait between a request's header and body
  }
  ~Service() {
    client.reset();
    service.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Terrace::Fuzz::SilenceLog();
  static Service s;
  static std::atomic<long long> count{0};
  const std::string body(Terrace::Fuzz::Text(data, size));
  const bool season = body.find("\"POTS\"") != std::string::npos;  // the season target goes to its route
  // A ts within the window that differs between inputs, so a repeated body is no replay.
  const long long ts = kNowMs / 1000 - 200 + (count++ % 400);
  const auto parsed = Terrace::Json::Parse<FuzzVoting::Body>(body);
  std::string fields;
  if (parsed) {
    const auto& u = parsed->user;
    fields = u.userName.value_or("") + u.userEmail.value_or("") + u.sessionId.value_or("") +
             u.score.input.value_or("") + u.score.targetName.value_or("");
  }
  const std::string sign = Terrace::Sha512Hex(fields + (season ? kSeasonSecret : kVoteSecret) + std::to_string(ts));
  const std::string path(season ? Terrace::Service::kSeasonVotePath : Terrace::Service::kVotingScorePath);
  auto r = s.client->Post(path + "?ts=" + std::to_string(ts) + "&sign=" + sign, body, "application/json");
  FUZZ_CHECK(r, "the service dropped the connection");
  FUZZ_CHECK(r->status < 500, "status " + std::to_string(r->status) + " for a vote");
  if (r->status == 200 && parsed) {
    const auto& u = parsed->user;
    FUZZ_CHECK(Terrace::IsPlainName(u.userName.value_or("")), "an accepted vote with a name that is not plain");
    FUZZ_CHECK(Terrace::Service::FieldFits(u.userEmail.value_or(""), Terrace::Service::kMaxEmailBytes),
               "an accepted vote with a bad e-mail");
    FUZZ_CHECK(Terrace::Service::FieldFits(u.sessionId.value_or(""), Terrace::Service::kMaxNameBytes),
               "an accepted vote with a bad session id");
  }
  return 0;
}
