// The voting side of terrace-service on loopback, with the service's clock in the test's
// hand: signed requests and their time window, one counted vote per identity and target,
// counts in the next match list, the voting window, languages, the leaderboards with
// consent, prizes, and a vote that survives a kill -9 of the real binary.
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "apps/service/game_service.h"
#include "apps/service/voting_routes.h"
#include "common/documents/voting/voting_config_model.h"
#include "common/documents/voting/voting_data_model.h"
#include "platform/digests.h"
#include "tests/service/service_backends.h"
#include "tests/support/temp_dir.h"

using namespace Terrace;
using namespace Terrace::Service;
using namespace MotmSubmodule;

namespace {

// The three secrets differ on purpose: the read secret signs the GET queries and the consent POST,
// the vote secret signs match votes, and the season secret signs season votes. A signature made
// with the wrong one has to come back as 403, which equal values could not show.
constexpr const char* kReadSecret = "ReadSecretReadSecretReadSecretReadSecret";
constexpr const char* kVoteSecret = "VoteSecretVoteSecretVoteSecretVoteSecret";
constexpr const char* kSeasonSecret = "SeasonSecretSeasonSecretSeasonSecret1234";
// Milliseconds, the unit of the injected clock. The ts in a signed request is in seconds, so the
// two meet only through Now().
constexpr long long kHour = 3600LL * 1000;
// Noon of a UTC day: the seed's hours count from that day's midnight.
constexpr long long kNoon = 20000LL * 24 * kHour + 12 * kHour;

// J1 closed two days ago (Marín won it), J2 open from midnight to 18:00, J3 next week.
constexpr const char* kSeed = R"json({
  "positions": {"FW": {"es": "Delantero", "en": "Forward", "ca": "Davanter", "eu": "Aurrelaria"},
                "GK": {"es": "Portero", "en": "Goalkeeper"}},
  "squad": [
    {"id": "1", "name": "Iker Salvatierra", "number": "1", "position": "GK", "image": "{{SERVICE_URL}}/h/01.png"},
    {"id": "7", "name": "Hugo Marín", "number": "7", "position": "FW", "image": "{{SERVICE_URL}}/h/07.png"},
    {"id": "9", "name": "Unai Goikoetxea", "number": "9", "position": "FW", "image": "{{SERVICE_URL}}/h/09.png"},
    {"id": "5", "name": "Sergio Olmedilla", "number": "5", "position": "DF", "enabled": false}
  ],
  "matches": [
    {"targetName": "J1", "gameId": "1", "homeTeam": "DMV", "awayTeam": "ROB",
     "title": {"es": "Jornada 1", "en": "Matchday 1", "ca": "Jornada 1 (ca)", "eu": "1. jardunaldia"},
     "startHours": -72, "endHours": -48, "players": ["1", "7", "9"], "votes": {"7": 5, "1": 2},
     "prize": {"prizeUrl": "{{SERVICE_URL}}/p/shirt.png", "prizeClickthroughUrl": "{{SERVICE_URL}}/p/shirt.html"}},
    {"targetName": "J2", "gameId": "2", "homeTeam": "PEN", "awayTeam": "DMV", "title": {"es": "Jornada 2"},
     "startHours": 0, "endHours": 18, "players": ["1", "7", "9", "5"], "votes": {"9": 3}},
    {"targetName": "J3", "gameId": "3", "homeTeam": "DMV", "awayTeam": "COS", "title": {"es": "Jornada 3"},
     "startHours": 168, "endHours": 192, "players": ["1", "7"]}
  ],
  "season": [
    {"targetName": "POTS", "gameId": "Player of the Season", "title": {"es": "Jugador de la temporada"},
     "startHours": -1000, "endHours": 1000, "players": ["1", "7", "9"]}
  ],
  "fans": [
    {"userName": "Ane L.", "userEmail": "ane@fans", "sessionId": "s-ane", "share": true, "votes": {"J1": "7"}},
    {"userName": "Bruno P.", "userEmail": "bruno@fans", "sessionId": "s-bruno", "share": true, "votes": {"J1": "1"}},
    {"userName": "Carla V.", "userEmail": "carla@fans", "sessionId": "s-carla", "share": false, "votes": {"J1": "7"}}
  ]
})json";

// The three identity fields of a vote. They go both into the JSON body and, in this order, into
// the signed text.
struct Voter {
  std::string userName, email, sessionId;
};

// Builds the JSON by plain concatenation without escaping, so names, e-mails and ids used here
// must hold no quotes or backslashes. The valid flag is not part of the signed text; the
// leaderboard test relies on its being true for Ana to count as consenting.
std::string VoteBody(const Voter& v, const std::string& response, const std::string& target, bool valid) {
  return R"({"user": {"userName":")" + v.userName + R"(","userEmail":")" + v.email + R"(","sessionId":")" +
         v.sessionId + R"(","score":{"input":")" + response + R"(","targetName":")" + target +
         R"(","valid":)" + (valid ? "true" : "false") + "}}}";
}

std::string Sign(const std::string& fields, const std::string& secret, long long ts) {
  return Sha512Hex(fields + secret + std::to_string(ts));
}

// Each test runs once per database backend with a fresh folder, database and service. Members are
// destroyed in reverse order, so the client and the service go before the database and the folder
// they use; keep that declaration order.
struct VotingService : testing::TestWithParam<ServiceTesting::Backend> {
  Testing::TempDir dir{"terrace-voting"};
  ServiceTesting::TestDatabase database{GetParam()};
  // Atomic because the test thread moves the clock while server threads read it. It is shared
  // because the clock callbacks given to the services hold their own reference.
  std::shared_ptr<std::atomic<long long>> clock = std::make_shared<std::atomic<long long>>(kNoon);
  std::unique_ptr<GameService> service;
  std::unique_ptr<httplib::Client> client;

  // The order matters: the seed file has to exist and the routes have to be registered before the
  // service starts, and the client needs the port of the started service.
  void SetUp() override {
    dir.WriteFile("content/service/voting_season.json", kSeed);
    ServiceConfig config;
    config.contentRoot = (dir / "content").string();
    config.databasePath = database.Where();
    // The secrets are filled by position: after the first slot come read, vote and season.
    // Swapping two of them would turn the expected 200 answers of the signature test into 403.
    config.secrets = {"", kReadSecret, kVoteSecret, kSeasonSecret};
    config.logRequests = false;
    config.documentMaxAge = std::chrono::milliseconds(0);  // each test reads its own writes at once
    service = std::make_unique<GameService>(config);
    VotingRoutesOptions options;
    // Captures a copy of the shared pointer rather than the fixture, so the callback stays valid
    // for as long as the service keeps it.
    options.clockMs = [c = clock] { return c->load(); };
    RegisterVotingRoutes(*service, options);
    ASSERT_TRUE(service->Start().Ok());
    client = std::make_unique<httplib::Client>("127.0.0.1", service->Port());
  }

  // Converts the clock to the seconds that ts uses: kNoon gives 20000 * 86400 + 43200 =
  // 1728043200.
  long long Now() const { return clock->load() / 1000; }

  // Signs exactly the fields it then puts in the body, so with the defaults the request is valid.
  // A negative ts means the current test time. Path and secret can be replaced to reach the season
  // route or to produce a signature that must be refused.
  httplib::Result PostVote(const Voter& v, const std::string& response, const std::string& target,
                           bool valid = true, long long ts = -1, std::string path = std::string(kVotingScorePath),
                           const std::string& secret = kVoteSecret) {
    if (ts < 0) ts = Now();
    const std::string sign = Sign(v.userName + v.email + v.sessionId + response + target, secret, ts);
    return client->Post(path + "?ts=" + std::to_string(ts) + "&sign=" + sign, VoteBody(v, response, target, valid),
                        "application/json");
  }

  // Reports failures with EXPECT, since gtest's ASSERT macros cannot be used in a function that
  // returns a value. On failure the caller gets an empty model, so callers that index into targets
  // check the size first.
  TargetsDataModel MatchList(const std::string& language = "es-ES") {
    auto r = client->Get(std::string(kVotingTargetsPath), {{"Accept-Language", language}});
    EXPECT_TRUE(r && r->status == 200);
    auto model = r ? ParseTargetsDataModel(r->body) : std::nullopt;
    EXPECT_TRUE(model);
    return model.value_or(TargetsDataModel{});
  }

  // Votes per response of one target in the next match list.
  std::map<std::string, int> Counts(const std::string& target) {
    // Stays empty when the target is not listed, and a later at() on it then throws and fails the
    // test. Every call sends a new request, so two calls compare two separate answers of the
    // service.
    std::map<std::string, int> out;
    for (const auto& t : MatchList().targets)
      if (t.targetName == target)
        for (const auto& r : t.responses) out[r.response] = r.votes;
    return out;
  }

  // The signed text is passed apart from the query because it holds the bare values: the query
  // "vaskId=s-ane&target=J1" goes with the fields "s-aneJ1". Anything but a 200 comes back as
  // "status N", with -1 for no reply, so a failed comparison shows what the server answered.
  std::string SignedGet(std::string_view path, const std::string& query, const std::string& fields, long long ts) {
    auto r = client->Get(std::string(path) + "?" + query + "&ts=" + std::to_string(ts) + "&sign=" +
                         Sign(fields, kReadSecret, ts));
    return r && r->status == 200 ? r->body : "status " + std::to_string(r ? r->status : -1);
  }

  // The leaderboard is read without ts or sign. The caller's e-mail only tells the service which
  // row to mark bold.
  LeaderboardModel Board(const std::string& caller) {
    auto r = client->Get(std::string(kVotingLeaderboardPath) + "?userEmail=" + caller);
    EXPECT_TRUE(r && r->status == 200);
    return r ? ParseLeaderboardModel(r->body).value_or(LeaderboardModel{}) : LeaderboardModel{};
  }
};

// Neither voter is among the seed's fans, so both start with no stored vote and no leaderboard
// row, and whatever a test sees of them comes from its own requests.
const Voter kAna{"Ana G.", "ana@x.es", "vask-ana"};
const Voter kBea{"Bea R.", "bea@x.es", "vask-bea"};

// Runs one table over the signed routes. Refused cases vary the age, the secret, the signed values
// or the presence of sign and ts, so each points to one check.
TEST_P(VotingService, SignedRequestsWithAWrongOrMissingSignatureOrAStaleTsAre403) {
  const long long now = Now();
  // The request is held as a function, so nothing is sent while the table is being built and the
  // cases run in table order.
  struct Case {
    std::string what;
    std::function<int()> status;
    int expected;
  };
  // Returns -1 when no reply arrives, which matches no expected status and so fails the case
  // instead of crashing it.
  const auto voteStatus = [&](long long ts, const std::string& secret, std::string path = std::string(kVotingScorePath),
                              std::string target = "J2") {
    auto r = PostVote(kAna, "7", target, true, ts, path, secret);
    return r ? r->status : -1;
  };
  const auto getStatus = [&](std::string_view path, const std::string& query) {
    auto r = client->Get(std::string(path) + "?" + query);
    return r ? r->status : -1;
  };
  // History and score both sign the e-mail alone, so this one signature serves the good cases of
  // both routes and, sent with Bea's e-mail, a refused one.
  const std::string goodHistorySign = Sign("ana@x.es", kReadSecret, now);
  // The offsets put the limit between 4 and 6 minutes: 240 seconds old passes, while 360 seconds
  // is refused both behind and ahead of the clock. The two accepted match votes are the same vote
  // sent twice, so a repeat by one identity must also answer 200.
  const Case cases[] = {
      {"vote, fresh", [&] { return voteStatus(now, kVoteSecret); }, 200},
      {"vote, 4 minutes old", [&] { return voteStatus(now - 240, kVoteSecret); }, 200},
      {"vote, 6 minutes old", [&] { return voteStatus(now - 360, kVoteSecret); }, 403},
      {"vote, 6 minutes ahead", [&] { return voteStatus(now + 360, kVoteSecret); }, 403},
      {"vote signed with the read secret", [&] { return voteStatus(now, kReadSecret); }, 403},
      {"vote without sign", [&] {
         auto r = client->Post(std::string(kVotingScorePath) + "?ts=" + std::to_string(now),
                               VoteBody(kAna, "7", "J2", true), "application/json");
         return r ? r->status : -1;
       }, 403},
      {"vote with another body than signed", [&] {
         // The signature covers a vote for 7 while the body below says 9. The service must compute
         // the signed text from the body it received to notice.
         const std::string sign = Sign("Ana G.ana@x.esvask-ana7J2", kVoteSecret, now);
         auto r = client->Post(std::string(kVotingScorePath) + "?ts=" + std::to_string(now) + "&sign=" + sign,
                               VoteBody(kAna, "9", "J2", true), "application/json");
         return r ? r->status : -1;
       }, 403},
      {"season vote, season secret", [&] { return voteStatus(now, kSeasonSecret, std::string(kSeasonVotePath), "POTS"); }, 200},
      {"season vote, vote secret", [&] { return voteStatus(now, kVoteSecret, std::string(kSeasonVotePath), "POTS"); }, 403},
      {"history, good", [&] { return getStatus(kVotingHistoryPath, "email=ana@x.es&ts=" + std::to_string(now) + "&sign=" + goodHistorySign); }, 200},
      {"history, other e-mail", [&] { return getStatus(kVotingHistoryPath, "email=bea@x.es&ts=" + std::to_string(now) + "&sign=" + goodHistorySign); }, 403},
      {"history, no sign", [&] { return getStatus(kVotingHistoryPath, "email=ana@x.es&ts=" + std::to_string(now)); }, 403},
      {"history, 6 minutes old", [&] {
         return getStatus(kVotingHistoryPath, "email=ana@x.es&ts=" + std::to_string(now - 360) + "&sign=" +
                                                  Sign("ana@x.es", kReadSecret, now - 360));
       }, 403},
      {"score, good", [&] { return getStatus(kVotingScorePath, "email=ana@x.es&ts=" + std::to_string(now) + "&sign=" + goodHistorySign); }, 200},
      {"score, no ts", [&] { return getStatus(kVotingScorePath, "email=ana@x.es&sign=" + goodHistorySign); }, 403},
      {"prize, good", [&] {
         return getStatus(kVotingPrizesPath, "vaskId=vask-ana&target=J1&ts=" + std::to_string(now) + "&sign=" +
                                                 Sign("vask-anaJ1", kReadSecret, now));
       }, 200},
      {"prize, other target", [&] {
         return getStatus(kVotingPrizesPath, "vaskId=vask-ana&target=J2&ts=" + std::to_string(now) + "&sign=" +
                                                 Sign("vask-anaJ1", kReadSecret, now));
       }, 403},
      {"consent, good", [&] {
         auto r = client->Post(std::string(kVisibilityPath) + "?state=true&ts=" + std::to_string(now) + "&sign=" +
                                   Sign("ana@x.estrue", kReadSecret, now) + "&email=ana@x.es", "", "application/json");
         return r ? r->status : -1;
       }, 200},
      {"consent, state changed after signing", [&] {
         // Same signature as the case above, but the query now says false. If the state were left
         // out of the signed text, this would pass.
         auto r = client->Post(std::string(kVisibilityPath) + "?state=false&ts=" + std::to_string(now) + "&sign=" +
                                   Sign("ana@x.estrue", kReadSecret, now) + "&email=ana@x.es", "", "application/json");
         return r ? r->status : -1;
       }, 403},
  };
  for (const auto& c : cases) EXPECT_EQ(c.status(), c.expected) << c.what;
}

// A second vote by the same identity must move the first one, both before and after the pending
// changes are folded into the stored totals.
TEST_P(VotingService, ARepeatedVoteReplacesTheFirstAndCountsOnce) {
  const auto before = Counts("J2");
  ASSERT_EQ(PostVote(kAna, "7", "J2")->status, 200);
  ASSERT_EQ(PostVote(kAna, "9", "J2")->status, 200);
  const auto after = Counts("J2");
  // Response 7 gained a vote and lost it again, so it is back at its starting value, while 9 goes
  // from the seed's 3 to 4.
  EXPECT_EQ(after.at("7"), before.at("7"));
  EXPECT_EQ(after.at("9"), before.at("9") + 1);
  EXPECT_EQ(after.at("1"), before.at("1"));
  // Once the votes not yet counted are folded into the running counts (about once a
  // second), the counts are the same.
  const auto pending = [&] {
    // A failed query gives -1 rather than 0, so a database error cannot pass for an empty table.
    auto rows = service->Database().Query("SELECT COUNT(*) FROM voting_count_deltas");
    return rows.Ok() && !rows.Value().empty() ? IntOf(rows.Value()[0][0]) : -1;
  };
  // Polls for up to 40 * 100 ms = 4 seconds, well over the roughly one second between folds. The
  // loop also ends on timeout, which is why the value is checked again afterwards.
  for (int i = 0; i < 40 && pending() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(pending(), 0);
  // Compares the whole map, so a change folded twice or lost would show on any of the candidates.
  EXPECT_EQ(Counts("J2"), after);
  // The history holds the second choice only.
  const auto history = ParseUserHistoryModel(SignedGet(kVotingHistoryPath, "email=ana@x.es", "ana@x.es", Now()));
  ASSERT_TRUE(history);
  ASSERT_EQ(history->scores.size(), 1u);
  EXPECT_EQ(history->scores[0].targetName, "J2");
  EXPECT_EQ(history->scores[0].input, "9");
}

TEST_P(VotingService, VotesFromTwoIdentitiesBothMoveTheCountsOfTheNextMatchList) {
  const auto before = Counts("J2");
  EXPECT_EQ(before.at("9"), 3);  // the seed's earlier votes
  EXPECT_EQ(before.at("7"), 0);
  ASSERT_EQ(PostVote(kAna, "7", "J2")->status, 200);
  // Read between the two votes to show that the very next list already holds the first one. This
  // depends on the zero document age set in SetUp.
  EXPECT_EQ(Counts("J2").at("7"), 1);
  ASSERT_EQ(PostVote(kBea, "7", "J2")->status, 200);
  const auto after = Counts("J2");
  EXPECT_EQ(after.at("7"), 2);
  EXPECT_EQ(after.at("9"), 3);
  // Reading the list changes nothing.
  EXPECT_EQ(Counts("J2"), after);
}

// The same voter tries each target in turn, so the one accepted vote, for 7 on J2, is also the
// only one that may leave a trace in the counts.
TEST_P(VotingService, VotesOutsideTheWindowOrForNoCandidateAreRefused) {
  const auto j1 = Counts("J1");
  struct Case {
    std::string target, response;
    int status;
  };
  // The statuses tell the reasons apart: 409 for a known target outside its window, 404 for a
  // target this route does not have, and 400 for a response that cannot be chosen.
  const Case cases[] = {
      {"J1", "7", 409},    // closed two days ago
      {"J3", "7", 409},    // opens next week
      {"J9", "7", 404},    // no such target
      {"J2", "5", 400},    // listed but not enabled
      {"J2", "42", 400},   // not in the squad
      {"J2", "7", 200},
      {"POTS", "7", 404},  // the season target takes its own route
  };
  for (const auto& c : cases) {
    auto r = PostVote(kAna, c.response, c.target);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.target << " " << c.response;
  }
  EXPECT_EQ(Counts("J1"), j1);
  // J2 closes at 18:00: a vote one second after is refused and leaves the count.
  clock->store(kNoon + 6 * kHour + 1000);
  auto late = PostVote(kBea, "7", "J2");
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 409);
  EXPECT_NE(late->body.find("voting is over"), std::string::npos);
  // The single vote is Ana's from the table above; Bea's late one was not added.
  EXPECT_EQ(Counts("J2").at("7"), 1);
}

TEST_P(VotingService, TheMatchListCarriesTimesCandidatesAndTextsOfTheCallersLanguage) {
  const auto list = MatchList("ca-ES,ca;q=0.9");
  ASSERT_EQ(list.targets.size(), 3u);
  const targets& j1 = list.targets[0];
  EXPECT_EQ(j1.targetName, "J1");
  // The seed's hours are relative to this midnight, so J1's -72 and -48 become exact millisecond
  // values. Whole numbers of this size fit a double exactly, which makes the equality checks below
  // valid.
  const double midnight = static_cast<double>(kNoon - 12 * kHour);
  EXPECT_EQ(j1.startTime, midnight - 72.0 * kHour);
  EXPECT_EQ(j1.endTime, midnight - 48.0 * kHour);
  EXPECT_EQ(j1.metaData.title, "Jornada 1 (ca)");
  EXPECT_EQ(j1.metaData.homeTeam, "DMV");
  ASSERT_EQ(j1.responses.size(), 3u);
  // Seed votes plus the sample fans' stored ones: Marín 5 + 2, Salvatierra 2 + 1.
  EXPECT_EQ(j1.responses[1].votes, 7);
  EXPECT_EQ(j1.responses[0].votes, 3);
  // Marín's 7 votes beat Salvatierra's 3, and the match is closed, so he is marked as correct.
  EXPECT_TRUE(j1.responses[1].metaData.correct);  // the closed match's winner
  EXPECT_FALSE(j1.responses[0].metaData.correct);
  EXPECT_EQ(j1.responses[1].metaData.playerPosition, "Davanter");
  // The seed writes the address as {{SERVICE_URL}}; the service has to put its own base address
  // there, port included.
  EXPECT_EQ(j1.responses[1].metaData.playerImage, service->Url() + "/h/07.png");
  // Olmedilla is the fourth player of J2 and is disabled in the squad. He stays in the list with
  // the flag off, although a vote for him is refused with 400.
  EXPECT_FALSE(list.targets[1].responses[3].metaData.playerEnabled);

  struct Case {
    const char* header;
    const char* title;
    const char* keeper;
  };
  // The fallback to Spanish works text by text. For eu-ES the title exists in Basque, but the
  // goalkeeper position has no Basque entry, so it reads "Portero" beside a Basque title. French
  // appears nowhere in the seed, so both texts are Spanish.
  for (const Case& c : {Case{"en", "Matchday 1", "Goalkeeper"}, Case{"eu-ES", "1. jardunaldia", "Portero"},
                        Case{"fr-FR", "Jornada 1", "Portero"}, Case{"", "Jornada 1", "Portero"}}) {
    const auto l = MatchList(c.header);
    ASSERT_FALSE(l.targets.empty()) << c.header;
    EXPECT_EQ(l.targets[0].metaData.title, c.title) << c.header;
    EXPECT_EQ(l.targets[0].responses[0].metaData.playerPosition, c.keeper) << c.header;
  }

  // The season target is served by its own feed. The match list above held exactly three targets,
  // so it is not mixed in there.
  auto season = client->Get(std::string(kSeasonFeedPath) + "?v=2");
  ASSERT_TRUE(season && season->status == 200);
  const auto feed = ParseTargetsDataModel(season->body);
  ASSERT_TRUE(feed);
  ASSERT_EQ(feed->targets.size(), 1u);
  EXPECT_EQ(feed->targets[0].metaData.gameId, "Player of the Season");
}

// Follows who is listed as consent is given and withdrawn, and checks that a second leaderboard
// route shows the same consent.
TEST_P(VotingService, TheLeaderboardListsConsentingUsersByPointsAndMarksTheCaller) {
  // Ane picked J1's winner; Bruno did not; Carla picked it but never consented.
  auto board = Board("bruno@fans");
  ASSERT_EQ(board.scores.size(), 1u);
  ASSERT_EQ(board.scores[0].users.size(), 2u);
  EXPECT_EQ(board.scores[0].users[0].userName, "Ane L.");
  EXPECT_EQ(board.scores[0].users[0].score.score, 1);
  EXPECT_FALSE(board.scores[0].users[0].bold);
  EXPECT_EQ(board.scores[0].users[1].userName, "Bruno P.");
  EXPECT_TRUE(board.scores[0].users[1].bold);

  // Ana votes with consent and appears; her consent withdrawn, she is gone again.
  ASSERT_EQ(PostVote(kAna, "7", "J2")->status, 200);
  // J2 is still open, so Ana has no points yet; having voted with consent is enough to be listed.
  EXPECT_EQ(Board("ana@x.es").scores[0].users.size(), 3u);
  const long long now = Now();
  auto no = client->Post(std::string(kVisibilityPath) + "?state=false&ts=" + std::to_string(now) + "&sign=" +
                             Sign("ana@x.esfalse", kReadSecret, now) + "&email=ana@x.es", "", "application/json");
  ASSERT_TRUE(no && no->status == 200);
  board = Board("ana@x.es");
  // Back to Ane and Bruno. The caller is no longer in the list, so no row may be bold.
  ASSERT_EQ(board.scores[0].users.size(), 2u);
  for (const auto& u : board.scores[0].users) EXPECT_FALSE(u.bold);
  // Carla consents: she ties with Ane on points and is listed.
  auto yes = client->Post(std::string(kVisibilityPath) + "?state=true&ts=" + std::to_string(now) + "&sign=" +
                              Sign("carla@fanstrue", kReadSecret, now) + "&email=carla@fans", "", "application/json");
  ASSERT_TRUE(yes && yes->status == 200);
  // The consent was sent once, yet it must also show on this other leaderboard path.
  auto soccer = client->Get(std::string(kSoccerLeaderboardPath) + "?userEmail=carla@fans");
  ASSERT_TRUE(soccer && soccer->status == 200);
  const auto second = ParseLeaderboardModel(soccer->body);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->scores[0].users.size(), 3u);
  int bold = 0;
  // Adds one for a row that is both bold and Carla's, so the total of 1 proves that she is listed
  // once and marked.
  for (const auto& u : second->scores[0].users) bold += u.bold && u.userName == "Carla V.";
  EXPECT_EQ(bold, 1);
}

TEST_P(VotingService, APrizeGoesToTheAccountsThatPickedTheWinnerOfAClosedMatch) {
  const long long now = Now();
  // The account is named by its session id, which the seed gives Ane as s-ane, and the signature
  // covers that id followed by the target.
  const auto prize = ParseUserPrizes(SignedGet(kVotingPrizesPath, "vaskId=s-ane&target=J1", "s-aneJ1", now));
  ASSERT_TRUE(prize);
  EXPECT_EQ(prize->target, "J1");
  EXPECT_EQ(prize->prizeUrl, service->Url() + "/p/shirt.png");
  // SignedGet returns a body only for status 200, so "{}" also proves that not winning is a normal
  // answer and not an error. Bruno picked 1, which lost.
  EXPECT_EQ(SignedGet(kVotingPrizesPath, "vaskId=s-bruno&target=J1", "s-brunoJ1", now), "{}");
  EXPECT_EQ(SignedGet(kVotingPrizesPath, "vaskId=nobody&target=J1", "nobodyJ1", now), "{}");
  // The user's score counts the point of the won match.
  const auto score = ParseUserModel(SignedGet(kVotingScorePath, "email=ane@fans", "ane@fans", now));
  ASSERT_TRUE(score);
  ASSERT_EQ(score->scores.size(), 1u);
  EXPECT_EQ(score->scores[0].score, 1);
  EXPECT_EQ(score->scores[0].users[0].sessionId, "s-ane");
}

// Points depend on which matches are closed at the moment of reading, so moving the clock must add
// and remove them, and two services sharing one database must not each add the same point.
TEST_P(VotingService, TheRankingFollowsTheWinnersAsMatchesCloseAndClosesScoreOnceAcrossInstances) {
  // Ana picks J2's leader (9: three earlier votes), Bea another; J2 is open until 18:00.
  ASSERT_EQ(PostVote(kAna, "9", "J2")->status, 200);
  ASSERT_EQ(PostVote(kBea, "7", "J2")->status, 200);
  // Keys the points by user name and drops the order, so whole boards can be compared. It needs
  // unique names, and at(0) throws if the board is empty.
  const auto points = [](const LeaderboardModel& board) {
    std::map<std::string, int> out;
    for (const auto& u : board.scores.at(0).users) out[u.userName] = u.score.score;
    return out;
  };
  // Only J1 is closed, so Ane alone has a point; the picks on J2 do not score while it is open.
  const std::map<std::string, int> open{{"Ana G.", 0}, {"Ane L.", 1}, {"Bea R.", 0}, {"Bruno P.", 0}};
  EXPECT_EQ(points(Board("")), open);

  // A second instance on the same database, with the same clock.
  ServiceConfig config = service->Config();
  config.port = 0;
  GameService other(config);
  VotingRoutesOptions options;
  options.clockMs = [c = clock] { return c->load(); };
  RegisterVotingRoutes(other, options);
  ASSERT_TRUE(other.Start().Ok());
  httplib::Client otherClient("127.0.0.1", other.Port());
  const auto otherBoard = [&] {
    auto r = otherClient.Get(std::string(kVotingLeaderboardPath));
    EXPECT_TRUE(r && r->status == 200);
    return r ? ParseLeaderboardModel(r->body).value_or(LeaderboardModel{}) : LeaderboardModel{};
  };

  // J2 closes: Ana's pick won it, on both instances, counted once however many rank.
  clock->store(kNoon + 6 * kHour + 10000);
  const std::map<std::string, int> closed{{"Ana G.", 1}, {"Ane L.", 1}, {"Bea R.", 0}, {"Bruno P.", 0}};
  // The second instance ranks first, then the original, then the second again. If either scored
  // the close anew, Ana would rise to 2.
  EXPECT_EQ(points(otherBoard()), closed);
  EXPECT_EQ(points(Board("")), closed);
  EXPECT_EQ(points(otherBoard()), closed);
  EXPECT_EQ(Board("").scores[0].users[0].userName, "Ana G.");  // of equal points and times, by e-mail
  // J2 open again (the clock went back): the point is taken back, once.
  clock->store(kNoon);
  EXPECT_EQ(points(Board("")), open);
  EXPECT_EQ(points(otherBoard()), open);
  other.Stop();
}

// A failing database must look like a temporary failure, because an empty document with 200 would
// tell the client that the user has no votes.
TEST_P(VotingService, ReadsWhenTheDatabaseFailsAre503WithRetryAfterNotEmptyDocuments) {
  ASSERT_EQ(PostVote(kAna, "9", "J2")->status, 200);
  // Shows that the read works before the tables go, so the 503 answers below can be put down to
  // the failing database.
  ASSERT_NE(SignedGet(kVotingScorePath, "email=ane@fans", "ane@fans", Now()).find("J1"), std::string::npos);
  ASSERT_TRUE(service->Database().Exec("DROP TABLE voting_votes").Ok());
  ASSERT_TRUE(service->Database().Exec("DROP TABLE voting_counts").Ok());
  const long long now = Now();
  // The queries are signed correctly, since a bad signature would answer 403 and hide the database
  // failure.
  const auto signedQuery = [&](const std::string& query, const std::string& fields) {
    return query + "&ts=" + std::to_string(now) + "&sign=" + Sign(fields, kReadSecret, now);
  };
  // Covers the signed per-user reads as well as the open lists and the leaderboard.
  const std::vector<std::string> urls = {
      std::string(kVotingScorePath) + "?" + signedQuery("email=ane@fans", "ane@fans"),
      std::string(kVotingHistoryPath) + "?" + signedQuery("email=ane@fans", "ane@fans"),
      std::string(kVotingPrizesPath) + "?" + signedQuery("vaskId=s-ane&target=J1", "s-aneJ1"),
      std::string(kVotingTargetsPath),
      std::string(kSeasonFeedPath),
      std::string(kVotingLeaderboardPath) + "?userEmail=ane@fans",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    auto r = client->Get(url);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(r->get_header_value("Retry-After"), "1");
    // The body has to stay a short notice, and the next check keeps table names such as
    // voting_votes out of it.
    EXPECT_LT(r->body.size(), 64u);
    EXPECT_EQ(r->body.find("voting_"), std::string::npos) << r->body;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, VotingService,
                         testing::Values(ServiceTesting::Backend::Sqlite, ServiceTesting::Backend::Postgres), ServiceTesting::BackendName);

// The real binary on its own port: a vote answered 200, then kill -9, then a restart on
// the same database file shows the vote.
struct RunningService {
  pid_t pid = -1;
  std::string url;
  // Read end of the child's standard output. It stays open until Kill9, because a child that
  // writes to a pipe without a reader gets SIGPIPE.
  FILE* out = nullptr;

  // Forks, runs the binary with its output on a pipe and waits for the line that gives its
  // address. Returns false if the pipe fails or the output ends without that line. Two starts with
  // the same folder use the same database and settings files.
  bool Start(const Testing::TempDir& dir) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(pipeFd[1], STDOUT_FILENO);
      close(pipeFd[0]);
      close(pipeFd[1]);
      const std::string content = (dir / "content").string(), db = (dir / "service.db").string(),
                        settings = (dir / "service.settings").string();
      // Listens on port 0, so the system picks a free port and the real one is known only from the
      // printed line.
      execl(TERRACE_SERVICE_BINARY, "terrace-service", "--content", content.c_str(), "--db", db.c_str(), "--listen",
            "127.0.0.1:0", "--settings", settings.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl failed. _exit leaves without running the exit handlers or flushing
      // the buffers copied from the test process.
      _exit(127);
    }
    // The parent must drop its copy of the write end, or fgets would never see the end of the
    // output if the child died early.
    close(pipeFd[1]);
    out = fdopen(pipeFd[0], "r");
    char line[512];
    while (out && std::fgets(line, sizeof line, out)) {
      const std::string text(line);
      const auto at = text.find("listening on ");
      if (at != std::string::npos) {
        // 13 is the length of "listening on ", so the rest of the line is the address with its
        // line ending, which the loop below strips.
        url = text.substr(at + 13);
        while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
        return true;
      }
    }
    return false;
  }
  // SIGKILL cannot be caught, so the service gets no chance to tidy up. waitpid then makes sure
  // the process is gone before the next one opens the same file. Resetting pid and out lets the
  // destructor call this again with nothing left to do.
  void Kill9() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    if (out) std::fclose(out);
    out = nullptr;
  }
  // Also covers a failed ASSERT, which leaves the test early and would otherwise leave the process
  // running.
  ~RunningService() { Kill9(); }
};

TEST(VotingServiceBinary, AVoteAnswered200SurvivesAKill9) {
  Testing::TempDir dir{"terrace-voting-kill"};
  // Always open: from yesterday's midnight to the day after tomorrow's.
  dir.WriteFile("content/service/voting_season.json", R"({
    "squad": [{"id": "7", "name": "Hugo Marín", "number": "7", "position": "FW"},
              {"id": "9", "name": "Unai Goikoetxea", "number": "9", "position": "FW"}],
    "matches": [{"targetName": "J2", "startHours": -24, "endHours": 72, "players": ["7", "9"]}]})");
  // The binary takes its vote secret from this file; it has to be the one the test signs with, or
  // the votes would answer 403.
  dir.WriteFile("service.settings", std::string("TERRACE_SECRET_VOTE=") + kVoteSecret + "\n");

  // Returns -1 for any failure, so a broken answer is never taken for zero votes. It reads the
  // first response, since player 7 comes first in the seed above.
  const auto votesFor7 = [](const std::string& url) -> int64_t {
    httplib::Client c(url);
    auto r = c.Get(std::string(kVotingTargetsPath));
    if (!r || r->status != 200) return -1;
    auto model = ParseTargetsDataModel(r->body);
    return model && !model->targets.empty() ? model->targets[0].responses[0].votes : -1;
  };
  {
    RunningService first;
    ASSERT_TRUE(first.Start(dir));
    ASSERT_EQ(votesFor7(first.url), 0);
    httplib::Client c(first.url);
    // The binary runs on the system clock, so ts has to be the real time in seconds and not the
    // fixed noon of the other tests.
    const long long ts = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    // Two identities are needed because a repeat by one would count once; the expected total after
    // the restart is therefore 2.
    for (const Voter& v : {kAna, kBea}) {
      auto r = c.Post(std::string(kVotingScorePath) + "?ts=" + std::to_string(ts) + "&sign=" +
                          Sign(v.userName + v.email + v.sessionId + "7J2", kVoteSecret, ts),
                      VoteBody(v, "7", "J2", true), "application/json");
      ASSERT_TRUE(r);
      ASSERT_EQ(r->status, 200) << r->body;
    }
    // Both votes have been answered 200 by now, so each must already be stored in a way that
    // outlives the process.
    first.Kill9();  // no chance to close the database
  }
  RunningService second;
  ASSERT_TRUE(second.Start(dir));
  EXPECT_EQ(votesFor7(second.url), 2);
}

}  // namespace

namespace {

// The sample club's season as the service serves it from the generated content folder.
TEST(SampleVotingSeason, ShowsPastMatchesWithWinnersAnOpenOneAFutureOneAndTheSeasonTarget) {
  namespace fs = std::filesystem;
  const fs::path content = TERRACE_SAMPLE_CONTENT_DIR;
  ASSERT_TRUE(fs::is_directory(content)) << content;
  ServiceConfig config;
  config.contentRoot = content.string();
  config.secrets = {"", kReadSecret, kVoteSecret, kSeasonSecret};
  config.logRequests = false;
  GameService service(config);
  // No options are passed, so the routes run on their default clock, and the checks below compare
  // with the system time.
  RegisterVotingRoutes(service);
  ASSERT_TRUE(service.Start().Ok());
  httplib::Client client("127.0.0.1", service.Port());
  // True if the address belongs to this service and the rest names an existing file under the
  // content folder. The +1 skips the slash, because joining a path that starts with one would
  // replace the content folder instead of extending it.
  const auto local = [&](const std::string& url) {
    return url.rfind(service.Url(), 0) == 0 && fs::is_regular_file(content / url.substr(service.Url().size() + 1));
  };

  // The voting document names these routes.
  std::ifstream in(content / "kzq/shared/Unity/Motm/config.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto document = ParseConfigModel(text);
  ASSERT_TRUE(document);
  const Endpoints& e = document->motm.endpoints;
  // The document is read from disk and not through the service, so its addresses still hold the
  // {{SERVICE_URL}} placeholder and are compared in that form.
  for (const auto& [url, path] : {std::pair{e.mainData, kVotingTargetsPath}, std::pair{e.leaderboardData, kVotingLeaderboardPath},
                                  std::pair{e.userPrizeData, kVotingPrizesPath}, std::pair{e.userHistoryData, kVotingHistoryPath},
                                  std::pair{e.userScoreData, kVotingScorePath}})
    EXPECT_EQ(url, "{{SERVICE_URL}}" + std::string(path));
  EXPECT_TRUE(fs::is_regular_file(content / "kzq/shared/Unity/Motm/multiple_winners.png"));

  auto r = client.Get(std::string(kVotingTargetsPath), {{"Accept-Language", "en-GB"}});
  ASSERT_TRUE(r && r->status == 200);
  const auto list = ParseTargetsDataModel(r->body);
  ASSERT_TRUE(list);
  // In milliseconds, to match startTime and endTime of the targets.
  const double now = static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  int closedWithWinner = 0, ties = 0, open = 0, future = 0;
  // A set, because the same player appears in several matches and should count once.
  std::set<std::string> players;
  for (const targets& t : list->targets) {
    SCOPED_TRACE(t.targetName);
    EXPECT_FALSE(t.metaData.title.empty());
    // Both clubs need a dark and a white logo named by their lower-case code: "DMV" would ask for
    // esp_dmv_dark.png and esp_dmv_white.png.
    for (const std::string& code : {t.metaData.homeTeam, t.metaData.awayTeam}) {
      std::string lower = code;
      // The cast to unsigned char is needed because tolower is undefined for negative values,
      // which a plain char can hold.
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (const char* shade : {"_dark.png", "_white.png"})
        EXPECT_TRUE(fs::is_regular_file(content / ("kzq/shared/logos/esp_" + lower + shade))) << code << shade;
    }
    int winners = 0;
    for (const responses& resp : t.responses) {
      players.insert(resp.metaData.playerId);
      EXPECT_TRUE(local(resp.metaData.playerImage.value_or(""))) << resp.metaData.playerImage.value_or("");
      winners += resp.metaData.correct;
    }
    // The end is tested first, so a match falls into exactly one group: over, started but not
    // over, or not started. Each comparison adds 0 or 1, and a tie is a closed match with more
    // than one correct response.
    if (t.endTime < now) {
      closedWithWinner += winners > 0;
      ties += winners > 1;
    } else if (t.startTime < now) {
      ++open;
    } else {
      ++future;
    }
  }
  EXPECT_GE(closedWithWinner, 8);
  EXPECT_GE(ties, 1);  // the multiple-winners picture has a card to show on
  // Exactly one match may be open when the test runs, whatever the day, so the sample's times have
  // to move with the current date.
  EXPECT_EQ(open, 1);
  EXPECT_GE(future, 1);
  EXPECT_GE(players.size(), 20u);

  // Some sample fans picked winners, so prizes and a leaderboard exist.
  auto board = client.Get(std::string(kVotingLeaderboardPath) + "?userEmail=");
  ASSERT_TRUE(board && board->status == 200);
  const auto leaderboard = ParseLeaderboardModel(board->body);
  ASSERT_TRUE(leaderboard && !leaderboard->scores.empty());
  EXPECT_GE(leaderboard->scores[0].users.size(), 10u);
  // The first row has the most points, so a value above zero means that at least one listed fan
  // picked a winner.
  EXPECT_GT(leaderboard->scores[0].users[0].score.score, 0);

  auto season = client.Get(std::string(kSeasonFeedPath) + "?v=2");
  ASSERT_TRUE(season && season->status == 200);
  const auto feed = ParseTargetsDataModel(season->body);
  ASSERT_TRUE(feed);
  ASSERT_FALSE(feed->targets.empty());
  EXPECT_EQ(feed->targets[0].metaData.gameId, "Player of the Season");
  // The season vote has to be open at the time of the run.
  EXPECT_LT(feed->targets[0].startTime, now);
  EXPECT_GT(feed->targets[0].endTime, now);
  EXPECT_GE(feed->targets[0].responses.size(), 20u);
}

}  // namespace
