// The penalty game's routes on both storage back ends: a goal's fields are checked for
// their form before anything is stored, a signed goal is taken once, and the leaderboard
// adds each session's goals and ranks the players' best games.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "apps/service/game_service.h"
#include "apps/service/penalty_routes.h"
#include "apps/service/signed_request.h"
#include "common/documents/json.h"
#include "common/documents/penalty/leaderboard_records.h"
#include "platform/digests.h"
#include "tests/service/service_backends.h"

using namespace Terrace;
using namespace Terrace::Service;
using ServiceTesting::Backend;

namespace {

// Sends signed goals to a running service and reads back the leaderboards it makes of them, once
// with SQLite and once with PostgreSQL. Post signs a Goal with this secret, which SetUp also gives
// to the service, and returns the status; Board fetches and parses the all-time board. Goals pile
// up in the database during a test, so the order of the calls decides what a board shows. The ts
// passed to Post turns otherwise equal goals into separate requests, or makes two requests the
// same.
constexpr const char* kSecret = "PenaltySecretPenaltySecretPenaltySecret1";

struct Goal {
  std::string name = "Ana García", email = "ana@example.com", session = "ana-1", score = "1",
              target = "marisma_penaltis_2024";
};

std::string Body(const Goal& g) {
  return R"({"user": {"userName":")" + g.name + R"(","userEmail":")" + g.email + R"(","sessionId":")" + g.session +
         R"(","score":{"score":")" + g.score + R"(","targetName":")" + g.target + R"("}}})";
}

// Members are destroyed in reverse order: the client, then the service, and after them the
// database and the folder the service works on. A new member the service depends on belongs above
// it.
struct PenaltyRoutes : testing::TestWithParam<Backend> {
  Terrace::Testing::TempDir dir{"terrace-penalty-routes"};
  ServiceTesting::TestDatabase database{GetParam()};
  std::unique_ptr<GameService> service;
  std::unique_ptr<httplib::Client> client;

  void SetUp() override {
    ServiceConfig config;
    config.contentRoot = (dir / "content").string();
    config.databasePath = database.Where();
    config.secrets.penalty = kSecret;
    config.logRequests = false;
    config.documentMaxAge = std::chrono::milliseconds(0);  // each test reads its own writes at once
    service = std::make_unique<GameService>(config);
    RegisterPenaltyRoutes(*service);
    ASSERT_TRUE(service->Start().Ok());
    client = std::make_unique<httplib::Client>("127.0.0.1", service->Port());
  }

  int Post(const Goal& g, long long ts = -1) {
    if (ts < 0) ts = std::time(nullptr);
    const std::string t = std::to_string(ts);
    // Both sides must join the same five fields in this order and turn them into ASCII alike, or a
    // valid goal is refused.
    const std::string sign = ExpectedSignature(ToAscii(g.name + g.email + g.session + g.score + g.target), kSecret, t);
    auto r = client->Post(std::string(kPenaltyScorePath) + "?ts=" + t + "&sign=" + sign,
                          {{"X-Quillon-Ticket", "ticket"}}, Body(g), "application/json");
    return r ? r->status : -1;
  }

  // EXPECT is used because ASSERT needs a function that returns void. After a failure an empty
  // board comes back, so callers check the sizes before they index.
  Penalty::LeaderBoardData Board() {
    auto r = client->Get(std::string(kPenaltyLeaderboardPath));
    EXPECT_TRUE(r && r->status == 200);
    auto board = r ? Json::Parse<Penalty::LeaderBoardData>(r->body) : std::nullopt;
    EXPECT_TRUE(board);
    return board.value_or(Penalty::LeaderBoardData{});
  }
};

TEST_P(PenaltyRoutes, AScoreOrFieldOfTheWrongFormIsRefusedBeforeItIsStored) {
  struct Case {
    std::string score, session, name;
    int status;
  };
  const Case cases[] = {
      {"9223372036854775807", "s1", "Ana", 400},  // huge: would overflow the sums
      {"18446744073709551616", "s2", "Ana", 400},
      {"-1", "s3", "Ana", 400},
      {"+1", "s4", "Ana", 400},
      {"1e3", "s5", "Ana", 400},
      {" 1", "s6", "Ana", 400},
      {"", "s7", "Ana", 400},
      {std::to_string(kMaxGoalPoints + 1), "s8", "Ana", 400},
      {"1", std::string(200, 's'), "Ana", 400},  // an id longer than ids are
      {"1", "", "Ana", 400},
      {"1", "s9", std::string(300, 'a'), 400},
      {"1", "s10", "Ana\\u0001", 400},  // a control character
      {"1", "s13", "Ana\\u0085", 400},  // a C1 control character
      {"1", "s14", "\\u202Eana", 400},  // a right-to-left override turns the leaderboard's line around
      {"1", "s15", "Ana\\u2066x\\u2069", 400},  // an isolate
      {"1", "s16", "Ana\\u2028Bob", 400},  // a line separator
      {"1", "s17", "Ana\\u200F", 400},  // a right-to-left mark
      {"0", "s18", "N\xc3\xba\xc3\xb1" "ez \xd7\x90", 200},  // accents and Hebrew letters are names
      {std::to_string(kMaxGoalPoints), "s11", "Ana", 200},
      {"0", "s12", "Ana", 200},
  };
  int accepted = 0;
  for (const Case& c : cases) {
    // The e-mail stays the same, so the accepted rows count for one player. Each row has its own
    // session, which keeps requests sent in the same second from being taken for repeats.
    Goal g;
    g.score = c.score;
    g.session = c.session;
    g.name = c.name;
    EXPECT_EQ(Post(g), c.status) << c.score << " " << c.session.substr(0, 10) << " " << c.name.substr(0, 10);
    if (c.status == 200) ++accepted;
  }
  const auto board = Board();
  ASSERT_EQ(board.scores.size(), 1u);
  EXPECT_EQ(board.scores[0].score, kMaxGoalPoints);
  // Counted in the table itself, because goals of 0 points leave no trace in the best score. Three
  // rows are accepted: s18, s11 and s12.
  auto rows = service->Database().Query("SELECT COUNT(*) FROM penalty_goals");
  ASSERT_TRUE(rows.Ok());
  EXPECT_EQ(IntOf(rows.Value()[0][0]), accepted);
}

TEST_P(PenaltyRoutes, AGoalIsTakenOnceAndAStaleOneNotAtAll) {
  Goal g;
  const long long now = std::time(nullptr);
  EXPECT_EQ(Post(g, now), 200);
  EXPECT_EQ(Post(g, now), 409);  // the same signed request again
  // Five seconds beyond the window on either side. The margin matters for the future ts below,
  // which comes closer to the window as the clock runs.
  EXPECT_EQ(Post(g, now - kSignedRequestWindowSeconds - 5), 403);
  EXPECT_EQ(Post(g, now + kSignedRequestWindowSeconds + 5), 403);
  EXPECT_EQ(Post(g, now - 1), 200);  // another second: another goal
  const auto board = Board();
  ASSERT_EQ(board.scores.size(), 1u);
  ASSERT_EQ(board.scores[0].users.size(), 1u);
  // The two accepted goals of one point add up within the session; the three refused requests add
  // nothing.
  EXPECT_EQ(board.scores[0].users[0].score.score, 2);
}

TEST_P(PenaltyRoutes, AGoalTheDatabaseRefusesIs503AndTheSameRequestMayBeSentAgain) {
  const bool postgres = GetParam() == Backend::Postgres;
  ASSERT_EQ(Post(Goal{"Luis", "luis@example.com", "luis-1"}), 200);  // the tables exist
  // The trigger makes inserts into penalty_goals fail while the connection stays good. PostgreSQL
  // needs a function for it, SQLite takes the statement inline.
  ASSERT_TRUE(service->Database()
                  .Exec(postgres ? "CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                   "'disk full on /var/lib/db'; END $$ LANGUAGE plpgsql;"
                                   "CREATE TRIGGER refuse BEFORE INSERT ON penalty_goals FOR EACH ROW "
                                   "EXECUTE FUNCTION refuse();"
                                 : "CREATE TRIGGER refuse BEFORE INSERT ON penalty_goals "
                                   "BEGIN SELECT RAISE(ABORT, 'disk full on /var/lib/db'); END;")
                  .Ok());
  // The URL is built once with a fixed ts so that the three posts are the same request. Post would
  // take a new time for each and hide the headers.
  const long long now = std::time(nullptr);
  const std::string t = std::to_string(now);
  const Goal g;
  const std::string sign = ExpectedSignature(ToAscii(g.name + g.email + g.session + g.score + g.target), kSecret, t);
  const std::string url = std::string(kPenaltyScorePath) + "?ts=" + t + "&sign=" + sign;
  auto refused = client->Post(url, {{"X-Quillon-Ticket", "ticket"}}, Body(g), "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(refused->get_header_value("Retry-After"), "1");
  EXPECT_EQ(refused->body.find("disk"), std::string::npos) << refused->body;
  EXPECT_EQ(refused->body.find("penalty_goals"), std::string::npos) << refused->body;
  // Nothing of it was kept, its signature neither: once the database takes writes again
  // the client's retry of the same request is stored.
  ASSERT_TRUE(service->Database().Exec(postgres ? "DROP TRIGGER refuse ON penalty_goals" : "DROP TRIGGER refuse").Ok());
  auto retried = client->Post(url, {{"X-Quillon-Ticket", "ticket"}}, Body(g), "application/json");
  ASSERT_TRUE(retried);
  EXPECT_EQ(retried->status, 200);
  auto again = client->Post(url, {{"X-Quillon-Ticket", "ticket"}}, Body(g), "application/json");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 409);
  const auto board = Board();
  ASSERT_EQ(board.scores.size(), 1u);
  EXPECT_EQ(board.scores[0].users.size(), 2u);
}

TEST_P(PenaltyRoutes, ALeaderboardTheDatabaseCannotReadIs503NotAnEmptyBoard) {
  ASSERT_EQ(Post(Goal{"Luis", "luis@example.com", "luis-1"}), 200);
  ASSERT_EQ(Board().scores.size(), 1u);
  // The goals table stays; the boards lose the tables they read. With a document age of 0 the
  // board fetched just before can't stand in for the failed read.
  ASSERT_TRUE(service->Database().Exec("DROP TABLE penalty_best_months").Ok());
  ASSERT_TRUE(service->Database().Exec("DROP TABLE penalty_best").Ok());
  for (const std::string& path : {std::string(kPenaltyLeaderboardPath), std::string(kPenaltyLeaderboardPath) + "_monthly"}) {
    auto r = client->Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 503) << path;
    EXPECT_EQ(r->get_header_value("Retry-After"), "1") << path;
    EXPECT_EQ(r->body.find("penalty_"), std::string::npos) << r->body;
  }
}

TEST_P(PenaltyRoutes, TheLeaderboardRanksEachPlayersBestGame) {
  const auto goals = [&](const std::string& name, const std::string& email, const std::string& session, int n,
                         const std::string& points = "1") {
    // One clock reading: each goal of a game signed with its own second.
    const long long now = std::time(nullptr);
    // Goals of a game are otherwise alike, so without a second of its own each one after the first
    // would be a repeat and get 409.
    for (int i = 0; i < n; ++i) {
      Goal g{name, email, session, points};
      ASSERT_EQ(Post(g, now - i), 200);
    }
  };
  goals("Ana", "ana@example.com", "ana-1", 3);
  // Games aren't added together: ana-1 has 3 points and ana-2 has 5, so Ana stands at 5, not 8,
  // ahead of Luis with 4.
  goals("Ana", "ana@example.com", "ana-2", 1, "5");  // her best game: 5
  goals("Luis", "luis@example.com", "luis-1", 4);
  const auto board = Board();
  ASSERT_EQ(board.scores.size(), 1u);
  const auto& users = board.scores[0].users;
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].userName, "Ana");
  EXPECT_EQ(users[0].sessionId, "ana-2");
  EXPECT_EQ(users[0].score.score, 5);
  EXPECT_EQ(users[1].userName, "Luis");
  EXPECT_EQ(users[1].score.score, 4);
  EXPECT_EQ(board.scores[0].score, 5);
}

TEST_P(PenaltyRoutes, OfTwoEqualGamesTheEarlierStandsAndALaterBetterOneTakesItsPlace) {
  const long long now = std::time(nullptr);
  ASSERT_EQ(Post(Goal{"Ana", "ana@example.com", "ana-1", "3"}, now - 20), 200);
  ASSERT_EQ(Post(Goal{"Ana", "ana@example.com", "ana-2", "3"}, now - 10), 200);
  ASSERT_EQ(Post(Goal{"", "", "anon-1", "2"}, now - 5), 200);  // no e-mail: by name
  auto board = Board();
  ASSERT_EQ(board.scores.size(), 1u);
  ASSERT_EQ(board.scores[0].users.size(), 2u);
  EXPECT_EQ(board.scores[0].users[0].sessionId, "ana-1");
  EXPECT_EQ(board.scores[0].users[1].sessionId, "anon-1");
  // Her second game goes on and beats the first.
  ASSERT_EQ(Post(Goal{"Ana", "ana@example.com", "ana-2", "1"}, now - 1), 200);
  // ana-2 now has 3 + 1 = 4 points against 3 for ana-1. It replaces her entry, so the board still
  // has two players.
  board = Board();
  ASSERT_EQ(board.scores[0].users.size(), 2u);
  EXPECT_EQ(board.scores[0].users[0].sessionId, "ana-2");
  EXPECT_EQ(board.scores[0].users[0].score.score, 4);
  // This month's board ranks the same games.
  auto monthly = client->Get(std::string(kPenaltyLeaderboardPath) + "_monthly");
  ASSERT_TRUE(monthly);
  auto month = Json::Parse<Penalty::LeaderBoardData>(monthly->body);
  ASSERT_TRUE(month && month->scores.size() == 1u);
  ASSERT_EQ(month->scores[0].users.size(), 2u);
  EXPECT_EQ(month->scores[0].users[0].sessionId, "ana-2");
}

// With the service's usual document age, reads in a burst share one build of the board.
struct PenaltyRoutesCached : PenaltyRoutes {
  // Keeps the inherited SetUp from starting a service with a document age of 0; the test builds
  // its own.
  void SetUp() override {}
};

TEST_P(PenaltyRoutesCached, TheLeaderboardIsRebuiltAtMostOncePerDocumentAge) {
  ServiceConfig config;
  config.contentRoot = (dir / "content").string();
  config.databasePath = database.Where();
  config.secrets.penalty = kSecret;
  config.logRequests = false;
  config.documentMaxAge = std::chrono::milliseconds(1500);
  service = std::make_unique<GameService>(config);
  RegisterPenaltyRoutes(*service);
  ASSERT_TRUE(service->Start().Ok());
  client = std::make_unique<httplib::Client>("127.0.0.1", service->Port());
  const auto first = client->Get(std::string(kPenaltyLeaderboardPath));
  ASSERT_TRUE(first);
  // Storing a goal doesn't drop the kept board. The read that follows has to come within 1500 ms
  // of the first one to see that.
  ASSERT_EQ(Post(Goal{}), 200);
  // Within the age: the same document, without the new goal.
  const auto soon = client->Get(std::string(kPenaltyLeaderboardPath));
  ASSERT_TRUE(soon);
  EXPECT_EQ(soon->body, first->body);
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  const auto board = Board();
  ASSERT_EQ(board.scores.size(), 1u);
  EXPECT_EQ(board.scores[0].score, 1);
}

// A derived fixture is a test suite of its own, so it needs its own instantiation to run on the
// two back ends.
INSTANTIATE_TEST_SUITE_P(Backends, PenaltyRoutesCached, testing::Values(Backend::Sqlite, Backend::Postgres),
                         ServiceTesting::BackendName);

INSTANTIATE_TEST_SUITE_P(Backends, PenaltyRoutes, testing::Values(Backend::Sqlite, Backend::Postgres),
                         ServiceTesting::BackendName);

}  // namespace
