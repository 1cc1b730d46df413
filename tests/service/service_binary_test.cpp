// The real terrace-service binary: under a load of signed goals it is killed with
// SIGKILL, and every goal it answered 200 is in the database afterwards (both back ends);
// two instances on one PostgreSQL database serve the same leaderboard and counts.
#include <gtest/gtest.h>
#include <httplib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/service/penalty_routes.h"
#include "apps/service/service_database.h"
#include "apps/service/signed_request.h"
#include "apps/service/voting_routes.h"
#include "platform/digests.h"
#include "tests/service/service_backends.h"

using namespace Terrace;
using namespace Terrace::Service;
using ServiceTesting::Backend;

namespace {

// Runs real service processes, sends them signed goals and votes over HTTP, then reads their
// answers, their lists and the database itself. The fixture writes the content and a settings file
// with the two secrets below, and the helpers sign with the same ones. ServiceProcess learns its
// address from the log of the process it forked, so Url() is of use only after Start has returned
// true. The ServiceBinary tests run on both back ends; the TwoServiceInstances tests run on
// PostgreSQL, with two processes on one database.
constexpr const char* kPenaltySecret = "PenaltySecretPenaltySecretPenaltySecret1";
constexpr const char* kVoteSecret = "VoteSecretVoteSecretVoteSecretVoteSecret";

// One terrace-service process; its output goes to a file, so it never blocks on a pipe.
class ServiceProcess {
 public:
  // Waits up to 5 seconds (500 rounds of 10 ms) for the address. The object can be started again
  // once its process has been ended, as pid_ is overwritten. Each start in a folder needs its own
  // name: with an old log in place, the parent could read the earlier address before the child
  // truncates the file.
  bool Start(const Terrace::Testing::TempDir& dir, const std::string& db, const std::string& name) {
    log_ = (dir / (name + ".log")).string();
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
      const std::string content = (dir / "content").string(), settings = (dir / "service.settings").string();
      // Port 0 lets the system pick a free port, so two instances can run side by side.
      execl(TERRACE_SERVICE_BINARY, "terrace-service", "--content", content.c_str(), "--db", db.c_str(), "--listen",
            "127.0.0.1:0", "--settings", settings.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit leaves without running the exit handlers and flushing
      // the buffers the child copied from the test process; the parent then sees the exit in its
      // loop.
      _exit(127);
    }
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(log_);
      std::string line;
      while (std::getline(in, line)) {
        // The prefix is 13 characters long, so the address starts at index 13.
        if (line.rfind("listening on ", 0) == 0) {
          url_ = line.substr(13);
          return true;
        }
      }
      // This reaps a process that ended early, without waiting out the 5 seconds. pid_ is cleared
      // because the number may be given to another process afterwards.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    ADD_FAILURE() << "terrace-service did not start:\n" << text.str();
    return false;
  }
  // Does nothing when no process is running. The guard matters: kill with -1 would signal every
  // process the user may signal. The waitpid makes sure the process is gone before a test reads
  // the database or starts the next one.
  void Kill9() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // SIGTERM: how long the service takes to go.
  double TerminateSeconds() {
    // A process must be running when this is called, since pid_ is used as it is. The steady clock
    // keeps a change of the system time out of the result.
    const auto start = std::chrono::steady_clock::now();
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Also ends the process when a failed ASSERT leaves the test early.
  ~ServiceProcess() { Kill9(); }
  const std::string& Url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string log_, url_;
};

// The values here must be the ones SignedGoal signs, including the score of 1 and the target name.
std::string GoalBody(const std::string& name, const std::string& session) {
  return R"({"user": {"userName":")" + name + R"(","userEmail":")" + name + R"(@example.com","sessionId":")" + session +
         R"(","score":{"score":"1","targetName":"marisma_penaltis_2024"}}})";
}

// A signed goal's URL and body, signed at ts (the system clock when -1).
std::pair<std::string, std::string> SignedGoal(const std::string& name, const std::string& session, long long ts = -1) {
  const std::string t = std::to_string(ts < 0 ? std::time(nullptr) : ts);
  const std::string fields = name + name + "@example.com" + session + "1" + "marisma_penaltis_2024";
  return {std::string(kPenaltyScorePath) + "?ts=" + t + "&sign=" + ExpectedSignature(fields, kPenaltySecret, t),
          GoalBody(name, session)};
}

// Gives the HTTP status, or -1 when no answer came, as happens once the service is killed.
int PostGoal(httplib::Client& client, const std::string& name, const std::string& session, long long ts = -1) {
  const auto [url, body] = SignedGoal(name, session, ts);
  auto r = client.Post(url, {{"X-Quillon-Ticket", "ticket"}}, body, "application/json");
  return r ? r->status : -1;
}

// Email and session follow from the name, so one name is one voter, and a second call with another
// response changes that voter's vote. J2 and the responses 7 and 9 come from the season the
// fixture writes.
int PostVote(httplib::Client& client, const std::string& name, const std::string& response, long long ts = -1) {
  const std::string t = std::to_string(ts < 0 ? std::time(nullptr) : ts);
  const std::string email = name + "@example.com", session = "s-" + name;
  const std::string sign = ExpectedSignature(name + email + session + response + "J2", kVoteSecret, t);
  const std::string body = R"({"user": {"userName":")" + name + R"(","userEmail":")" + email + R"(","sessionId":")" +
                           session + R"(","score":{"input":")" + response + R"(","targetName":"J2","valid":true}}})";
  auto r = client.Post(std::string(kVotingScorePath) + "?ts=" + t + "&sign=" + sign, body, "application/json");
  return r ? r->status : -1;
}

// The processes of one test share this folder and database, and so the same content, secrets and
// stored rows. GetParam() picks the back end before SetUp runs.
struct ServiceBinary : testing::TestWithParam<Backend> {
  Terrace::Testing::TempDir dir{"terrace-service-binary"};
  ServiceTesting::TestDatabase database{GetParam()};

  void SetUp() override {
    // Always open: from yesterday's midnight to the day after tomorrow's.
    dir.WriteFile("content/service/voting_season.json", R"({
      "squad": [{"id": "7", "name": "Hugo Marín", "number": "7", "position": "FW"},
                {"id": "9", "name": "Unai Goikoetxea", "number": "9", "position": "FW"}],
      "matches": [{"targetName": "J2", "startHours": -24, "endHours": 72, "players": ["7", "9"]}]})");
    dir.WriteFile("service.settings", std::string("TERRACE_SECRET_PENALTY=") + kPenaltySecret +
                                          "\nTERRACE_SECRET_VOTE=" + kVoteSecret + "\n");
  }
};

// Each goal has its own session id, so the ids answered with 200 can be compared one by one with
// the stored rows. A goal cut off by the kill may be stored without an answer; that is allowed, so
// only acknowledged ids that are absent count as lost.
TEST_P(ServiceBinary, NoGoalAnswered200IsLostToAKill9UnderLoad) {
  ServiceProcess service;
  ASSERT_TRUE(service.Start(dir, database.Where(), "first"));
  std::mutex mutex;
  std::set<std::string> acknowledged;
  std::atomic<bool> killed{false};
  std::atomic<int> sent{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 16; ++w) {
    writers.emplace_back([&, w] {
      httplib::Client client(service.Url());
      client.set_connection_timeout(1, 0);
      client.set_read_timeout(2, 0);
      // Requests sent between the kill and the flag give -1 and are not recorded. The timeouts
      // above keep a writer from hanging on a dead service.
      for (int i = 0; !killed; ++i) {
        const std::string session = "load-" + std::to_string(w) + "-" + std::to_string(i);
        ++sent;
        if (PostGoal(client, "fan" + std::to_string(w), session) == 200) {
          std::lock_guard lock(mutex);
          acknowledged.insert(session);
        }
      }
    });
  }
  // Kill it while the writers are busy.
  while (sent < 400) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The kill comes before the flag, so that it strikes while the writers still send. The other way
  // round they could have finished first.
  service.Kill9();
  killed = true;
  for (auto& t : writers) t.join();
  // Without enough answered goals the comparison below would pass while proving little.
  ASSERT_GT(acknowledged.size(), 100u);

  auto db = database.Open();
  ASSERT_TRUE(db);
  auto rows = db->Query("SELECT session_id FROM penalty_goals");
  ASSERT_TRUE(rows.Ok()) << rows.ErrorText();
  std::set<std::string> stored;
  for (const auto& r : rows.Value()) stored.insert(TextOf(r[0]));
  size_t lost = 0;
  for (const std::string& s : acknowledged) lost += stored.count(s) == 0;
  EXPECT_EQ(lost, 0u) << "of " << acknowledged.size() << " acknowledged goals";
  // The running totals went in with the goals.
  auto totals = db->Query("SELECT COUNT(*), SUM(score) FROM penalty_sessions");
  ASSERT_TRUE(totals.Ok());
  // Each stored session has one goal of score 1, so both the number of rows and the sum of scores
  // equal the number of goals.
  EXPECT_EQ(IntOf(totals.Value()[0][0]), static_cast<long long>(stored.size()));
  EXPECT_EQ(IntOf(totals.Value()[0][1]), static_cast<long long>(stored.size()));
}

// One fixed ts makes each repeat the same signed request. Both kinds must be refused by a process
// that never saw the first one, so the refusal has to come from what was stored.
TEST_P(ServiceBinary, AReplayIsRefusedAfterASigtermAndAKill9Restart) {
  const long long ts = std::time(nullptr);
  ServiceProcess service;
  ASSERT_TRUE(service.Start(dir, database.Where(), "first"));
  {
    httplib::Client c(service.Url());
    ASSERT_EQ(PostGoal(c, "ana", "ana-1", ts), 200);
    ASSERT_EQ(PostVote(c, "ana", "7", ts), 200);
  }
  service.TerminateSeconds();
  ASSERT_TRUE(service.Start(dir, database.Where(), "second"));
  {
    httplib::Client c(service.Url());
    EXPECT_EQ(PostGoal(c, "ana", "ana-1", ts), 409);
    EXPECT_EQ(PostVote(c, "ana", "7", ts), 409);
  }
  // The second process gets no chance to write anything on its way out.
  service.Kill9();
  ASSERT_TRUE(service.Start(dir, database.Where(), "third"));
  httplib::Client c(service.Url());
  EXPECT_EQ(PostGoal(c, "ana", "ana-1", ts), 409);
  EXPECT_EQ(PostVote(c, "ana", "7", ts), 409);
  // The same goal signed another second is another goal.
  EXPECT_EQ(PostGoal(c, "ana", "ana-1", ts + 1), 200);
  auto db = database.Open();
  ASSERT_TRUE(db);
  auto totals = db->Query("SELECT score FROM penalty_sessions WHERE session_id = 'ana-1'");
  ASSERT_TRUE(totals.Ok() && !totals.Value().empty()) << totals.ErrorText();
  // Two goals of 1 were accepted, at ts and ts + 1; the refused repeats must have added nothing.
  EXPECT_EQ(IntOf(totals.Value()[0][0]), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceBinary, testing::Values(Backend::Sqlite, Backend::Postgres),
                         ServiceTesting::BackendName);

using TwoServiceInstances = ServiceBinary;

// Even rounds go to a and odd ones to b. Each of the five fans plays through both: fan0 has games
// 0 and 10 on a, 5 and 15 on b.
TEST_P(TwoServiceInstances, OnOnePostgresDatabaseServeTheSameLeaderboardAndCounts) {
  ServiceProcess a, b;
  ASSERT_TRUE(a.Start(dir, database.Where(), "a"));
  ASSERT_TRUE(b.Start(dir, database.Where(), "b"));
  httplib::Client ca(a.Url()), cb(b.Url());
  for (int i = 0; i < 20; ++i) {
    httplib::Client& c = i % 2 ? cb : ca;
    ASSERT_EQ(PostGoal(c, "fan" + std::to_string(i % 5), "game-" + std::to_string(i)), 200);
    ASSERT_EQ(PostVote(c, "voter" + std::to_string(i), i % 3 ? "7" : "9"), 200);
  }
  // A document is at most a second old.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  for (const char* path : {"/penalty/leaderboard", "/penalty/leaderboard_monthly", "/motm/targets"}) {
    auto ra = ca.Get(path), rb = cb.Get(path);
    ASSERT_TRUE(ra && rb) << path;
    ASSERT_EQ(ra->status, 200) << path;
    EXPECT_EQ(ra->body, rb->body) << path;
  }
  auto list = ca.Get("/motm/targets");
  ASSERT_TRUE(list);
  // Of the 20 voters, those with i = 0, 3, 6, 9, 12, 15 and 18 choose 9, which makes 7 votes for
  // it and 13 for player 7.
  EXPECT_NE(list->body.find("\"votes\":13"), std::string::npos) << list->body.substr(0, 400);
  EXPECT_NE(list->body.find("\"votes\":7"), std::string::npos);
  // SIGTERM: each goes within a second, a kept-alive client connected or not.
  EXPECT_LT(a.TerminateSeconds(), 1.5);
  EXPECT_LT(b.TerminateSeconds(), 1.5);
}

TEST_P(TwoServiceInstances, ConcurrentVotesAndGoalsThroughBothCountOnceWithoutDeadlocksOr5xx) {
  ServiceProcess a, b;
  ASSERT_TRUE(a.Start(dir, database.Where(), "a"));
  ASSERT_TRUE(b.Start(dir, database.Where(), "b"));
  auto db = database.Open();
  ASSERT_TRUE(db);
  // PostgreSQL's count of deadlocks in this database, or -1 when the query fails. The tests
  // compare it before and after the load, so the starting value doesn't matter.
  const auto deadlocks = [&] {
    auto rows = db->Query("SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()");
    return rows && !rows.Value().empty() ? IntOf(rows.Value()[0][0]) : -1;
  };
  const long long deadlocksBefore = deadlocks();
  // 48 clients, half on each instance; every voter votes for 7 or 9 through one instance,
  // and every third changes the vote through the other. Goals go in between.
  constexpr int kClients = 48, kVotersEach = 40;
  std::mutex mutex;
  std::map<int, int> statuses;
  std::vector<std::thread> clients;
  for (int k = 0; k < kClients; ++k) {
    clients.emplace_back([&, k] {
      // Even clients have a as their own instance and odd ones b. Each thread makes its own
      // connections and merges its counts once at the end, under the lock.
      httplib::Client mine(k % 2 ? b.Url() : a.Url()), other(k % 2 ? a.Url() : b.Url());
      for (httplib::Client* c : {&mine, &other}) c->set_read_timeout(10, 0);
      std::map<int, int> seen;
      for (int i = 0; i < kVotersEach; ++i) {
        const std::string voter = "v" + std::to_string(k) + "-" + std::to_string(i);
        const char* first = i % 2 ? "9" : "7";
        ++seen[PostVote(mine, voter, first)];
        // The change is sent after the first vote was answered, so the second choice has to be the
        // one that stands.
        if (i % 3 == 0) ++seen[PostVote(other, voter, i % 2 ? "7" : "9")];
        ++seen[PostGoal(i % 2 ? mine : other, "fan" + std::to_string(k), "g-" + voter)];
      }
      std::lock_guard lock(mutex);
      for (auto [status, n] : seen) statuses[status] += n;
    });
  }
  for (auto& t : clients) t.join();
  int forSeven = 0, changed = 0;
  for (int i = 0; i < kVotersEach; ++i) {
    changed += i % 3 == 0;
    // A voter ends on 7 by starting there and staying, or by starting on 9 and changing. Voter 0
    // goes from 7 to 9, voter 2 stays on 7, voter 3 goes from 9 to 7. Of 40 voters, 13 stay and 7
    // arrive, so forSeven is 20 and changed is 14.
    forSeven += (i % 2 == 0) != (i % 3 == 0);
  }
  constexpr int kVoters = kClients * kVotersEach;
  const int kChanged = kClients * changed, kSeven = kClients * forSeven;
  // That is 1920 votes, 672 changes and 1920 goals, 4512 answers in all. Comparing the whole map
  // makes a single other status fail the test, as it adds a key.
  EXPECT_EQ(statuses, (std::map<int, int>{{200, kVoters + kChanged + kVoters}}));

  // Every vote counted once, on both instances' match lists (at most a second old).
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  for (const std::string& url : {a.Url(), b.Url()}) {
    httplib::Client c(url);
    auto list = c.Get("/motm/targets");
    ASSERT_TRUE(list);
    // Both players end with 960 votes, so the text searched for has to include the response.
    EXPECT_NE(list->body.find("\"response\":\"7\",\"votes\":" + std::to_string(kSeven)), std::string::npos)
        << list->body.substr(0, 600);
    EXPECT_NE(list->body.find("\"response\":\"9\",\"votes\":" + std::to_string(kVoters - kSeven)),
              std::string::npos) << list->body.substr(0, 600);
  }
  auto votes = db->Query("SELECT COUNT(*) FROM voting_votes");
  auto goals = db->Query("SELECT COUNT(*), SUM(score) FROM penalty_sessions");
  ASSERT_TRUE(votes.Ok() && goals.Ok());
  // A changed vote replaces its row, which leaves one row for each voter. Each goal has its own
  // session and a score of 1, so rows and sum are both 1920.
  EXPECT_EQ(IntOf(votes.Value()[0][0]), kVoters);
  EXPECT_EQ(IntOf(goals.Value()[0][0]), kVoters);
  EXPECT_EQ(IntOf(goals.Value()[0][1]), kVoters);
  // The statistics reach pg_stat_database within a second or so of a backend's work.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(deadlocks(), deadlocksBefore) << "deadlocks between the instances' batches";
}

TEST_P(TwoServiceInstances, AnInstanceThatStartsWhileTheOtherStoresWritesDeadlocksWithNone) {
  ServiceProcess a;
  ASSERT_TRUE(a.Start(dir, database.Where(), "a"));
  auto db = database.Open();
  ASSERT_TRUE(db);
  const auto deadlocks = [&] {
    auto rows = db->Query("SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()");
    return rows && !rows.Value().empty() ? IntOf(rows.Value()[0][0]) : -1;
  };
  {
    httplib::Client c(a.Url());
    ASSERT_EQ(PostVote(c, "first", "7"), 200);  // a's tables exist
    ASSERT_EQ(PostGoal(c, "first", "g-first"), 200);
  }
  // Taken after a's first vote and goal, so that only the time around b's start is measured.
  const long long deadlocksBefore = deadlocks();
  // Votes and goals through a the whole time; b starts meanwhile and takes its first
  // requests (its tables' first use) while a stores.
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::mutex mutex;
  std::map<int, int> statuses;
  std::vector<std::thread> writers;
  for (int w = 0; w < 16; ++w) {
    writers.emplace_back([&, w] {
      httplib::Client c(a.Url());
      c.set_read_timeout(10, 0);
      std::map<int, int> seen;
      for (int i = 0; !stop; ++i) {
        const std::string voter = "a" + std::to_string(w) + "-" + std::to_string(i);
        // Even rounds send goals and odd ones votes, for 7 when i is 1, 5, 9 and for 9 when i is
        // 3, 7, 11.
        ++seen[i % 2 ? PostVote(c, voter, i % 4 == 1 ? "7" : "9") : PostGoal(c, "fan" + std::to_string(w), "g-" + voter)];
        ++sent;
      }
      std::lock_guard lock(mutex);
      for (auto [status, n] : seen) statuses[status] += n;
    });
  }
  while (sent < 200) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ServiceProcess b;
  ASSERT_TRUE(b.Start(dir, database.Where(), "b"));
  std::vector<std::thread> late;
  for (int k = 0; k < 8; ++k) {
    late.emplace_back([&, k] {
      httplib::Client c(b.Url());
      c.set_read_timeout(10, 0);
      std::map<int, int> seen;
      for (int i = 0; i < 10; ++i) {
        const std::string voter = "b" + std::to_string(k) + "-" + std::to_string(i);
        ++seen[PostVote(c, voter, "7")];
        ++seen[PostGoal(c, "late" + std::to_string(k), "g-" + voter)];
      }
      std::lock_guard lock(mutex);
      for (auto [status, n] : seen) statuses[status] += n;
    });
  }
  // b's clients finish before the writers are told to stop, so a is under load during b's start
  // and its first requests.
  for (auto& t : late) t.join();
  stop = true;
  for (auto& t : writers) t.join();
  // One key, and that key 200, means that no request through either instance had another answer.
  // The threads are joined, so the map needs no lock.
  ASSERT_EQ(statuses.size(), 1u) << "answers other than 200: " << statuses.size();
  EXPECT_EQ(statuses.begin()->first, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(deadlocks(), deadlocksBefore) << "deadlocks between a's writes and b's start";
}

TEST_P(TwoServiceInstances, AReplayThroughTheOtherInstanceIsRefused) {
  ServiceProcess a, b;
  ASSERT_TRUE(a.Start(dir, database.Where(), "a"));
  ASSERT_TRUE(b.Start(dir, database.Where(), "b"));
  httplib::Client ca(a.Url()), cb(b.Url());
  const long long ts = std::time(nullptr);
  ASSERT_EQ(PostGoal(ca, "ana", "ana-1", ts), 200);
  ASSERT_EQ(PostVote(ca, "ana", "7", ts), 200);
  EXPECT_EQ(PostGoal(cb, "ana", "ana-1", ts), 409);
  EXPECT_EQ(PostVote(cb, "ana", "7", ts), 409);
  // Both at once through the two: one is stored.
  const long long later = ts + 1;
  std::atomic<int> stored{0}, refused{0};
  std::vector<std::thread> both;
  for (httplib::Client* c : {&ca, &cb}) {
    both.emplace_back([&, c] {
      // A status other than 200 or 409 adds 0, so it leaves one of the two counts short and the
      // test fails.
      const int status = PostGoal(*c, "luis", "luis-1", later);
      (status == 200 ? stored : refused) += status == 200 || status == 409;
    });
  }
  for (auto& t : both) t.join();
  EXPECT_EQ(stored.load(), 1);
  EXPECT_EQ(refused.load(), 1);
}

// The alias gives the same fixture a second suite name, which lets this list leave SQLite out. The
// deadlock counts come from pg_stat_database, which only PostgreSQL has.
INSTANTIATE_TEST_SUITE_P(Backends, TwoServiceInstances, testing::Values(Backend::Postgres), ServiceTesting::BackendName);

}  // namespace
