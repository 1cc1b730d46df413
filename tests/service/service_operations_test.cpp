// What a club's operators rely on, on both storage back ends where a database is
// involved: the tables by version (a database of the release before is brought up to
// date with its rows; instances starting together apply each step once), /metrics in the
// Prometheus text format (read with a parser of the format written here) whose request
// counter follows the requests sent, /healthz and /readyz, and the request log's bound.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "apps/service/game_service.h"
#include "apps/service/log_limiter.h"
#include "apps/service/penalty_routes.h"
#include "apps/service/schema_migrations.h"
#include "apps/service/service_health.h"
#include "apps/service/voting_routes.h"
#include "common/documents/json.h"
#include "common/documents/penalty/leaderboard_records.h"
#include "tests/service/previous_release_schema.h"
#include "tests/service/service_backends.h"

using namespace Terrace;
using namespace Terrace::Service;
using ServiceTesting::Backend;

namespace {

// ---- The Prometheus text format (0.0.4), read strictly -------------------------------

struct Sample {
  std::string name;
  // Kept in a map, so two label sets compare equal whatever their order on the line.
  std::map<std::string, std::string> labels;
  double value = 0;
};

// What ParsePrometheusText read. An empty error means the text was accepted; with an error set,
// samples may hold only the lines that could be read.
struct Exposition {
  std::map<std::string, std::string> types;  // family -> counter, gauge, histogram, ...
  std::vector<Sample> samples;
  std::string error;  // the first fault found, with its line

  // The labels must match exactly, not as a subset. A series that is absent gives NaN, which
  // equals nothing, so a comparison with it fails and callers test for presence with isnan.
  double Value(const std::string& name, const std::map<std::string, std::string>& labels = {}) const {
    for (const Sample& s : samples)
      if (s.name == name && s.labels == labels) return s.value;
    return NAN;
  }
};

// A colon is allowed here but not in label names, and a digit not in first place. The cast is
// needed because isalpha and isdigit are undefined for negative char values.
bool MetricNameChar(char c, bool first) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' ||
         (!first && std::isdigit(static_cast<unsigned char>(c)));
}
bool LabelNameChar(char c, bool first) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (!first && std::isdigit(static_cast<unsigned char>(c)));
}

bool ParseValue(const std::string& text, double& out) {
  if (text == "+Inf") return out = INFINITY, true;
  if (text == "-Inf") return out = -INFINITY, true;
  if (text == "NaN") return out = NAN, true;
  // Without this check an empty text would pass: strtod would read nothing and end would already
  // equal the end of the text.
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // The whole text has to be used up, so "3x" is refused although strtod reads 3 from it.
  return end == text.c_str() + text.size();
}

// The family a sample belongs to: histogram samples carry _bucket, _sum and _count.
std::string FamilyOf(const std::string& name, const std::map<std::string, std::string>& types) {
  // The full name goes first, so a family whose own name ends in _count is not cut short.
  // Otherwise a suffix is dropped only if what remains has a TYPE: h_bucket belongs to h once h is
  // declared. An empty result means no family.
  if (types.count(name)) return name;
  for (const char* suffix : {"_bucket", "_sum", "_count"}) {
    const std::string s(suffix);
    if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
      const std::string base = name.substr(0, name.size() - s.size());
      if (types.count(base)) return base;
    }
  }
  return {};
}

// Reads the lines in one pass, then checks the histograms over all the samples collected. A fault
// does not stop the first pass: the line is noted and the reading goes on with the next one.
Exposition ParsePrometheusText(const std::string& text) {
  Exposition out;
  size_t at = 0;
  int lineNumber = 0;
  std::set<std::string> seenFamilies;
  // Keeps only the first fault, so later ones that follow from it do not hide the cause.
  // lineNumber is captured by reference and is the current line when this is called.
  const auto fail = [&](const std::string& why, const std::string& line) {
    if (out.error.empty()) out.error = "line " + std::to_string(lineNumber) + ": " + why + ": " + line;
  };
  // Checked before the lines, so this fault is the one reported even if a line has another.
  if (!text.empty() && text.back() != '\n') out.error = "the text does not end with a newline";
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    ++lineNumber;
    if (line.empty()) continue;
    if (line[0] == '#') {
      // "# HELP name text" or "# TYPE name type"; other comments are allowed.
      if (line.rfind("# TYPE ", 0) == 0) {
        // 7 is the length of "# TYPE ". The name runs to the next space and the type is all that
        // follows, so trailing text makes the type unknown.
        const std::string rest = line.substr(7);
        const size_t space = rest.find(' ');
        if (space == std::string::npos) { fail("TYPE without a type", line); continue; }
        const std::string name = rest.substr(0, space), type = rest.substr(space + 1);
        static const std::set<std::string> known = {"counter", "gauge", "histogram", "summary", "untyped"};
        if (!known.count(type)) fail("unknown type", line);
        if (out.types.count(name)) fail("a second TYPE for one family", line);
        if (seenFamilies.count(name)) fail("TYPE after the family's samples", line);
        out.types[name] = type;
      }
      continue;
    }
    Sample s;
    // i moves along the line once: name, labels, one space, then the value. For a{x="1"} 3 it
    // stops at the brace, after the closing quote, and at the space before 3.
    size_t i = 0;
    while (i < line.size() && MetricNameChar(line[i], i == 0)) ++i;
    s.name = line.substr(0, i);
    if (s.name.empty()) { fail("no metric name", line); continue; }
    if (i < line.size() && line[i] == '{') {
      ++i;
      while (i < line.size() && line[i] != '}') {
        const size_t nameStart = i;
        while (i < line.size() && LabelNameChar(line[i], i == nameStart)) ++i;
        const std::string label = line.substr(nameStart, i - nameStart);
        // The size is tested before line[i + 1] is read. For a{x=1} 3 the label is x and the
        // character after = is no quote: the break leaves i on the =, so the check for the closing
        // brace below drops the line.
        if (label.empty() || i + 1 >= line.size() || line[i] != '=' || line[i + 1] != '"') {
          fail("bad label", line);
          break;
        }
        i += 2;
        std::string value;
        // Tells a value ended by its quote from one that ran to the end of the line; a brace
        // inside the quotes is part of the value.
        bool closed = false;
        while (i < line.size()) {
          const char c = line[i++];
          if (c == '"') { closed = true; break; }
          if (c == '\\') {
            if (i >= line.size()) break;
            const char e = line[i++];
            if (e == 'n') value += '\n';
            else if (e == '\\' || e == '"') value += e;
            else { fail("bad escape in a label value", line); break; }
          } else {
            value += c;
          }
        }
        if (!closed) { fail("unterminated label value", line); break; }
        if (s.labels.count(label)) fail("a label twice", line);
        s.labels[label] = value;
        // The comma is skipped here, so one before the closing brace is accepted, as in a{x="1",}
        // 3.
        if (i < line.size() && line[i] == ',') ++i;
      }
      if (i >= line.size() || line[i] != '}') { fail("unterminated labels", line); continue; }
      ++i;
    }
    if (i >= line.size() || line[i] != ' ') { fail("no value", line); continue; }
    std::string rest = line.substr(i + 1);
    const size_t space = rest.find(' ');
    // With no second space, space is npos and substr takes the whole rest. Two spaces before the
    // value leave this empty, which ParseValue refuses.
    std::string valueText = rest.substr(0, space);
    if (!ParseValue(valueText, s.value)) { fail("bad value", line); continue; }
    if (space != std::string::npos) {  // an optional timestamp: an integer
      const std::string ts = rest.substr(space + 1);
      if (ts.empty() || ts.find_first_not_of("-0123456789") != std::string::npos) fail("bad timestamp", line);
    }
    // Looks only at the types read so far, which is what makes the order count: a TYPE further
    // down does not help this sample.
    const std::string family = FamilyOf(s.name, out.types);
    if (family.empty()) fail("a sample without a TYPE before it", line);
    seenFamilies.insert(family);
    out.samples.push_back(std::move(s));
  }
  // Histograms: buckets rise with le, end at +Inf, which equals _count.
  for (const auto& [family, type] : out.types) {
    if (type != "histogram") continue;
    // Buckets grouped by their labels without le, so each label set of a histogram is checked on
    // its own. Within a group they stay in the order of the text, which the check for rising
    // values needs.
    std::map<std::map<std::string, std::string>, std::vector<std::pair<double, double>>> series;
    for (const Sample& s : out.samples) {
      if (s.name != family + "_bucket") continue;
      auto labels = s.labels;
      double le = 0;
      if (!labels.count("le") || !ParseValue(labels["le"], le)) {
        out.error = "a bucket of " + family + " without a number for le";
        return out;
      }
      labels.erase("le");
      series[labels].push_back({le, s.value});
    }
    for (const auto& [labels, buckets] : series) {
      // Bounds must rise strictly, and counts may stay equal but not fall, since each bucket
      // includes those below it. With 2 at le 1 and 1 at +Inf, the second count is lower and the
      // text is refused.
      for (size_t k = 1; k < buckets.size(); ++k)
        if (buckets[k].first <= buckets[k - 1].first || buckets[k].second < buckets[k - 1].second)
          out.error = "the buckets of " + family + " do not rise";
      // The _count is looked up with the same labels, le left out. If it is absent Value gives
      // NaN, which differs from any number, so that is a fault as well.
      if (buckets.empty() || !std::isinf(buckets.back().first)) out.error = family + " has no +Inf bucket";
      else if (buckets.back().second != out.Value(family + "_count", labels))
        out.error = family + ": +Inf bucket and _count differ";
    }
  }
  return out;
}

// The tests below trust this parser to notice a malformed /metrics; one that accepted everything
// would let them pass.
TEST(PrometheusTextParser, RefusesWhatTheFormatDoesNotAllow) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"# TYPE a counter\na{x=\"1\\\"2\\\\\\n\"} 3\n", true},
      {"# TYPE a gauge\na 1.5e3 1700000000000\n", true},
      {"a 1\n", false},                                  // no TYPE
      {"# TYPE a counter\na{x=\"1} 3\n", false},         // unterminated value
      {"# TYPE a counter\na{x=1} 3\n", false},           // unquoted value
      {"# TYPE a counter\na three\n", false},            // not a number
      {"# TYPE a counter\na 1", false},                  // no final newline
      {"# TYPE a counter\na 1\n# TYPE a counter\n", false},
      {"# TYPE h histogram\nh_bucket{le=\"1\"} 2\nh_bucket{le=\"+Inf\"} 1\nh_count 1\n", false},
      {"# TYPE h histogram\nh_bucket{le=\"1\"} 1\nh_bucket{le=\"+Inf\"} 2\nh_sum 1\nh_count 2\n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePrometheusText(c.text).error.empty(), c.ok) << c.text;
}

// ---- Metrics and health of a running service ----------------------------------------

struct OperatorsAddress : testing::Test {
  // Declared before service and so destroyed after it: the content and the database the service
  // uses are in this directory.
  Terrace::Testing::TempDir dir{"terrace-operators"};
  std::unique_ptr<GameService> service;

  void SetUp() override {
    ServiceConfig config;
    config.contentRoot = (dir / "content").string();
    std::filesystem::create_directories(dir / "content");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the service starts. Its 5 bytes are the least the content cache must report later.
    std::ofstream(dir / "content" / "hello.txt") << "hello";
    config.databasePath = (dir / "service.db").string();
    config.logRequests = false;
    // 0 asks for any free port, so tests can run side by side; MetricsPort() tells which one it
    // became.
    config.metricsPort = 0;
    service = std::make_unique<GameService>(config);
    RegisterPenaltyRoutes(*service);
    ASSERT_TRUE(service->Start().Ok());
    ASSERT_GT(service->MetricsPort(), 0);
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. With no answer
  // it returns an empty Exposition, in which every Value is NaN.
  Exposition Scrape() {
    httplib::Client metrics("127.0.0.1", service->MetricsPort());
    auto res = metrics.Get("/metrics");
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, 200);
    // A prefix test, so a charset may follow the version.
    EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
    Exposition e = ParsePrometheusText(res->body);
    EXPECT_EQ(e.error, "") << res->body;
    return e;
  }
};

TEST_F(OperatorsAddress, MetricsParseAndTheRequestCounterMovesWithTheRequestsSent) {
  httplib::Client fans("127.0.0.1", service->Port());
  fans.set_keep_alive(true);  // one connection open while the metrics are read
  ASSERT_TRUE(fans.Get("/hello.txt"));  // every series exists before the first reading
  ASSERT_TRUE(fans.Get("/penalty/leaderboard"));
  const Exposition before = Scrape();
  const std::map<std::string, std::string> board = {{"route", "/penalty/leaderboard"}, {"status", "200"}};
  const std::map<std::string, std::string> missing = {{"route", "static"}, {"status", "404"}};
  // The reading to count from: the request sent above to create the series is already in it, so
  // only the 17 below may be added.
  const double boardBefore = before.Value("terrace_http_requests_total", board);
  ASSERT_FALSE(std::isnan(boardBefore));
  constexpr int kSent = 17;
  for (int i = 0; i < kSent; ++i) ASSERT_EQ(fans.Get("/penalty/leaderboard")->status, 200);
  // Paths nobody serves are one series, whatever they are.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(fans.Get("/no/such/file-" + std::to_string(i))->status, 404);

  const Exposition after = Scrape();
  EXPECT_EQ(after.Value("terrace_http_requests_total", board), boardBefore + kSent);
  // An exact 5, with nothing to subtract: the only static request before these was hello.txt,
  // which was found.
  EXPECT_EQ(after.Value("terrace_http_requests_total", missing), 5);
  EXPECT_EQ(after.types.at("terrace_http_requests_total"), "counter");
  EXPECT_EQ(after.types.at("terrace_http_request_duration_seconds"), "histogram");
  // This histogram is labelled by route alone, without the status, so its labels differ from those
  // in board.
  EXPECT_GE(after.Value("terrace_http_request_duration_seconds_count", {{"route", "/penalty/leaderboard"}}),
            boardBefore + kSent);
  EXPECT_GE(after.Value("terrace_content_cache_bytes"), 5);  // hello.txt is held
  EXPECT_GE(after.Value("terrace_open_connections"), 1);
  EXPECT_EQ(after.Value("terrace_schema_version"), ServiceSchemaSteps().back().version);
  for (const char* name : {"terrace_writes_total", "terrace_write_batches_total", "terrace_write_queue_depth",
                           "terrace_database_errors_total", "terrace_database_retries_total",
                           "terrace_request_log_dropped_total"})
    EXPECT_FALSE(std::isnan(after.Value(name))) << name;
  int series = 0;
  for (const Sample& s : after.samples) series += s.name == "terrace_http_requests_total";
  // The requests above make three series: static with 200, static with 404, and the leaderboard
  // with 200. The limit leaves room for one more, while a series for each missing path would add
  // five.
  EXPECT_LE(series, 4);  // the 404s did not make a series each
}

TEST_F(OperatorsAddress, HealthOnBothAddressesAndMetricsOnlyOnTheOperatorsOne) {
  httplib::Client fans("127.0.0.1", service->Port());
  httplib::Client operators("127.0.0.1", service->MetricsPort());
  for (httplib::Client* c : {&fans, &operators}) {
    auto alive = c->Get("/healthz");
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->status, 200);
    auto ready = c->Get("/readyz");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, 200) << ready->body;
  }
  // The public port answers as for any unknown path, so the metrics are not readable there.
  EXPECT_EQ(fans.Get("/metrics")->status, 404);
}

// A database that answers only when let go, as one that hangs on a dead server.
class StalledDatabase final : public ServiceDatabase {
 public:
  SqlDialect Dialect() const override { return SqlDialect::Sqlite; }
  Status Exec(const std::string&) override { return {}; }
  // Counts the query before it blocks, so the test can see how many were started while none has
  // been answered. The predicate covers both a spurious wake-up and a Release that came first.
  Result<std::vector<SqlRow>> Query(const std::string&, const std::vector<SqlValue>&) override {
    ++queries;
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return free; });
    return std::vector<SqlRow>{{SqlValue{1LL}}};
  }
  std::vector<Result<std::vector<SqlRow>>> RunBatch(const std::vector<SqlWrite>&) override { return {}; }
  void Release() {
    {
      // free is set under the mutex so that a query between testing it and going to sleep cannot
      // miss the notification. It stays true, and later queries return at once.
      std::lock_guard lock(mutex);
      free = true;
    }
    released.notify_all();
  }
  std::atomic<int> queries{0};
  std::mutex mutex;
  std::condition_variable released;
  bool free = false;
};

TEST(ReadinessProbe, ADatabaseThatDoesNotAnswerInTimeIsNotReadyAndCallersShareOneProbe) {
  StalledDatabase db;
  {
    // Destroyed at the end of this block, before db and after Release, so a query still under way
    // has a live database and can finish.
    ReadinessProbe probe(db);
    std::vector<std::thread> callers;
    std::atomic<int> notReady{0};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i) {
      callers.emplace_back([&] {
        std::string why;
        if (!probe.Ready(std::chrono::milliseconds(200), why)) {
          ++notReady;
          EXPECT_NE(why.find("did not answer within 200 ms"), std::string::npos) << why;
        }
      });
    }
    for (auto& t : callers) t.join();
    EXPECT_EQ(notReady, 8);
    // A wide limit for slow machines: even one after another, eight waits of 200 ms take 1.6
    // seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // no caller hung with it
    EXPECT_EQ(db.queries, 1);  // one probe, not one a caller
    // The same probe has to recover once the database answers, without being made anew.
    db.Release();
    std::string why;
    EXPECT_TRUE(probe.Ready(std::chrono::seconds(10), why)) << why;
  }
}

TEST(RequestLogBound, AFloodPassesTheBurstThenTheRateAndCountsTheRest) {
  LogLimiter limiter(100, 50);
  // The times are passed in by hand, so two seconds of flood need no waiting and the result does
  // not depend on the machine's speed.
  const auto t0 = LogLimiter::Clock::now();
  int passed = 0;
  for (int i = 0; i < 10000; ++i) passed += limiter.Allow(t0);
  // All 10000 calls carry the same instant, so nothing is refilled and only the burst of 50
  // passes.
  EXPECT_EQ(passed, 50);
  EXPECT_EQ(limiter.DroppedTotal(), 9950u);
  // Two seconds of a flood at 10,000 a second: about 100 a second more.
  for (int ms = 1; ms <= 2000; ++ms)
    for (int i = 0; i < 10; ++i) passed += limiter.Allow(t0 + std::chrono::milliseconds(ms));
  // 2 seconds at 100 a second add 200 to the burst; the 2 allows for rounding in the refill.
  EXPECT_NEAR(passed, 50 + 200, 2);
  // 30000 lines were offered in all and none of the dropped ones taken yet, so this is everything
  // that did not pass, about 29750.
  EXPECT_EQ(limiter.TakeDropped(), 10000u + 20000u - static_cast<uint64_t>(passed));
  EXPECT_EQ(limiter.TakeDropped(), 0u);  // taken once
  // A rate and burst of 0 mean no limit, not that nothing passes.
  LogLimiter unbounded(0, 0);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(unbounded.Allow(t0));
}

TEST(RequestLogBound, TheServiceCountsTheLinesItDropsInItsMetrics) {
  Terrace::Testing::TempDir dir{"terrace-log-bound"};
  ServiceConfig config;
  config.contentRoot = dir.Path().string();
  config.logRequests = true;
  // With a burst of 3 and one line a second, the 190 expected below allows 10 lines through, so it
  // holds for a run of up to about seven seconds.
  config.requestLogRate = 1;
  config.requestLogBurst = 3;
  config.metricsPort = 0;
  GameService service(config);
  ASSERT_TRUE(service.Start().Ok());
  httplib::Client fans("127.0.0.1", service.Port());
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(fans.Get("/nothing-here"));
  const Exposition e = ParsePrometheusText(service.MetricsText());
  ASSERT_EQ(e.error, "");
  EXPECT_GE(e.Value("terrace_request_log_dropped_total"), 190);
  // Requests whose log line was dropped are still counted.
  EXPECT_EQ(e.Value("terrace_http_requests_total", {{"route", "static"}, {"status", "404"}}), 200);
}

// ---- Schema versions ------------------------------------------------------------------

struct SchemaMigrations : testing::TestWithParam<Backend> {
  ServiceTesting::TestDatabase database{GetParam()};
  Terrace::Testing::TempDir dir{"terrace-migrations"};
};

// The first column of the first row as a number. A failed query or no row gives -1, and the
// failure is also recorded with its SQL.
long long Single(ServiceDatabase& db, const std::string& sql) {
  auto rows = db.Query(sql);
  EXPECT_TRUE(rows.Ok()) << sql << ": " << rows.ErrorText();
  return rows && !rows.Value().empty() ? IntOf(rows.Value()[0][0]) : -1;
}

// Flattens a result into one text, a bar after each value and a newline after each row, so whole
// tables can be compared before and after. The queries need an ORDER BY when there is more than
// one row.
std::string Rows(ServiceDatabase& db, const std::string& sql) {
  auto rows = db.Query(sql);
  EXPECT_TRUE(rows.Ok()) << sql << ": " << rows.ErrorText();
  std::string out;
  for (const SqlRow& row : rows ? rows.Value() : std::vector<SqlRow>{}) {
    for (const SqlValue& v : row) out += (std::holds_alternative<std::string>(v) ? TextOf(v) : std::to_string(IntOf(v))) + "|";
    out += "\n";
  }
  return out;
}

TEST_P(SchemaMigrations, ADatabaseOfTheReleaseBeforeIsBroughtUpToDateWithEveryRow) {
  const long long now = std::time(nullptr);
  std::string goals, votes, visibility;
  {
    auto db = database.Open();
    ASSERT_TRUE(db);
    const bool postgres = db->Dialect() == SqlDialect::Postgres;
    // Schema and transaction go in one Exec, so a failure does not leave half a schema committed.
    // IMMEDIATE is SQLite's way to take the write lock at the start; PostgreSQL has no such form.
    ASSERT_TRUE(db->Exec((postgres ? "BEGIN;" : "BEGIN IMMEDIATE;") + ServiceTesting::PreviousReleaseSchema(db->Dialect()) +
                         "COMMIT;")
                    .Ok());
    // As that release stored them: goals (its trigger kept the per-game totals) and votes
    // (its triggers counted them in place).
    const char* goal = "INSERT INTO penalty_goals (target_name, user_name, user_email, session_id, score, ticket, "
                       "created_at) VALUES (?1, ?2, ?3, ?4, ?5, 't', ?6)";
    // Every goal scores 1, so the number of goals is the game's total: 2 for ana-1, 3 for bea-1
    // and 1 for ana-2.
    for (const auto& [who, session, times] :
         {std::tuple{"Ana", "ana-1", 2}, std::tuple{"Bea", "bea-1", 3}, std::tuple{"Ana", "ana-2", 1}})
      for (int i = 0; i < times; ++i)
        ASSERT_TRUE(db->Query(goal, {"cup", who, std::string(who) + "@example.com", session, 1LL, now - 60 + i}).Ok());
    const char* vote = "INSERT INTO voting_votes (target_name, user_email, user_name, session_id, response, valid, "
                       "voted_at) VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6)";
    ASSERT_TRUE(db->Query(vote, {"J09", "ana@example.com", "Ana", "s-ana", "p7", now}).Ok());
    ASSERT_TRUE(db->Query(vote, {"J09", "bea@example.com", "Bea", "s-bea", "p7", now}).Ok());
    ASSERT_TRUE(db->Query(vote, {"J09", "cai@example.com", "Cai", "s-cai", "p9", now}).Ok());
    ASSERT_TRUE(db->Query("INSERT INTO voting_visibility VALUES ('ana@example.com', 1, ?1)", {now}).Ok());
    // Shows that the old triggers did count, so the migration starts from real totals and not from
    // an empty table.
    ASSERT_EQ(Single(*db, "SELECT votes FROM voting_counts WHERE response = 'p7'"), 2);
    // The columns are named here, so one added by a later step would not upset the comparison. The
    // other two tables are read with * and must keep their columns as well.
    goals = Rows(*db, "SELECT id, target_name, user_name, user_email, session_id, score, created_at FROM penalty_goals ORDER BY id");
    votes = Rows(*db, "SELECT * FROM voting_votes ORDER BY user_email");
    visibility = Rows(*db, "SELECT * FROM voting_visibility");
  }

  ServiceConfig config;
  config.contentRoot = dir.Path().string();
  config.databasePath = database.Where();
  config.logRequests = false;
  config.documentMaxAge = std::chrono::milliseconds(0);
  GameService service(config);
  RegisterPenaltyRoutes(service);
  RegisterVotingRoutes(service);
  // The migration happens in here: the checks that follow read the upgraded tables through the
  // service's own database.
  ASSERT_TRUE(service.Start().Ok());
  ServiceDatabase& db = service.Database();
  EXPECT_EQ(service.SchemaVersionAtStart(), ServiceSchemaSteps().back().version);
  // schema_version keeps a row for each step, not just the latest number.
  EXPECT_EQ(Single(db, "SELECT COUNT(*) FROM schema_version"), static_cast<long long>(ServiceSchemaSteps().size()));

  // Every row as it was.
  EXPECT_EQ(Rows(db, "SELECT id, target_name, user_name, user_email, session_id, score, created_at FROM penalty_goals ORDER BY id"), goals);
  EXPECT_EQ(Rows(db, "SELECT * FROM voting_votes ORDER BY user_email"), votes);
  EXPECT_EQ(Rows(db, "SELECT * FROM voting_visibility"), visibility);

  // The leaderboard of the old goals: each player's best game, best first.
  httplib::Client client("127.0.0.1", service.Port());
  auto res = client.Get("/penalty/leaderboard");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  auto board = Json::Parse<Penalty::LeaderBoardData>(res->body);
  ASSERT_TRUE(board);
  ASSERT_EQ(board->scores.size(), 1u);
  ASSERT_EQ(board->scores[0].users.size(), 2u);
  // Bea's game of 3 beats Ana's best of 2. Ana's two games are not added up, which would tie her
  // with Bea.
  EXPECT_EQ(board->scores[0].users[0].userName, "Bea");
  EXPECT_EQ(board->scores[0].users[0].score.score, 3);
  EXPECT_EQ(board->scores[0].users[1].userName, "Ana");
  EXPECT_EQ(board->scores[0].users[1].score.score, 2);

  // The votes counted as before, and a changed vote counted once by the new triggers
  // (the old ones, which counted in place, are gone).
  const std::string counted = "SELECT SUM(v) FROM (SELECT votes AS v FROM voting_counts WHERE response = '%' UNION ALL "
                              "SELECT delta FROM voting_count_deltas WHERE response = '%') c";
  // A response's total is its stored count plus the deltas not yet folded into it, so both tables
  // are summed. The loop puts the response in place of each % and ends only because no response
  // contains one.
  const auto count = [&](const std::string& response) {
    std::string sql = counted;
    for (size_t at; (at = sql.find('%')) != std::string::npos;) sql.replace(at, 1, response);
    return Single(db, sql);
  };
  EXPECT_EQ(count("p7"), 2);
  EXPECT_EQ(count("p9"), 1);
  ASSERT_TRUE(db.Query("UPDATE voting_votes SET response = 'p7' WHERE user_email = 'cai@example.com'").Ok());
  // The vote moves from p9 to p7, so 2 becomes 3 and 1 becomes 0. Counted by old and new triggers
  // together, it would give 4 and -1.
  EXPECT_EQ(count("p7"), 3);
  EXPECT_EQ(count("p9"), 0);
  // A goal after the migration reaches the new totals.
  ASSERT_TRUE(db.Query("INSERT INTO penalty_goals (target_name, user_name, user_email, session_id, score, ticket, "
                       "created_at) VALUES ('cup', 'Ana', 'Ana@example.com', 'ana-2', 5, 't', ?1)",
                       {now})
                  .Ok());
  // The new goal of 5 joins the single goal that ana-2 had before the migration: 1 + 5 = 6, which
  // now beats the 2 of ana-1.
  EXPECT_EQ(Single(db, "SELECT score FROM penalty_best WHERE player = 'Ana@example.com'"), 6);
  service.Stop();

  // A second start finds the version and applies nothing.
  auto again = database.Open();
  ASSERT_TRUE(again);
  auto outcome = MigrateSchema(*again, ServiceSchemaSteps());
  ASSERT_TRUE(outcome.Ok()) << outcome.ErrorText();
  EXPECT_TRUE(outcome.Value().applied.empty());
}

TEST_P(SchemaMigrations, InstancesStartingTogetherApplyEachStepOnce) {
  // Steps that would fail or count twice if two instances ran them.
  const bool postgres = GetParam() == Backend::Postgres;
  // None of these steps can run twice: the table has no IF NOT EXISTS, the column would exist
  // already, and the fixed ids 1 and 2 would break the primary key. The pause, on PostgreSQL only,
  // keeps step 2 open while the others arrive.
  const std::vector<SchemaStep> steps = {
      {1, "a table", [](SqlDialect) { return std::string("CREATE TABLE things (id INTEGER PRIMARY KEY, what TEXT);"); }},
      {2, "a column and a slow fill",
       [postgres](SqlDialect) {
         return std::string("ALTER TABLE things ADD COLUMN size INTEGER;") + (postgres ? "SELECT pg_sleep(0.3);" : "") +
                "INSERT INTO things (id, what, size) VALUES (1, 'ball', 5);";
       }},
      {3, "a log of runs", [](SqlDialect) { return std::string("INSERT INTO things (id, what) VALUES (2, 'run');"); }},
  };
  constexpr int kInstances = 6;
  std::vector<std::unique_ptr<ServiceDatabase>> instances;
  // All connections are opened before any thread starts, so the instances compete over the
  // migration alone.
  for (int i = 0; i < kInstances; ++i) {
    instances.push_back(database.Open());
    ASSERT_TRUE(instances.back());
  }
  std::vector<std::thread> starting;
  std::mutex mutex;
  std::vector<int> applied;
  std::vector<std::string> errors;
  std::atomic<bool> go{false};
  for (auto& db : instances) {
    // d copies the pointer, since db refers to another element on the next turn of the loop. The
    // threads then spin on go, to begin as close together as possible.
    starting.emplace_back([&, d = db.get()] {
      while (!go) std::this_thread::yield();
      auto outcome = MigrateSchema(*d, steps);
      std::lock_guard lock(mutex);
      if (!outcome) errors.push_back(outcome.ErrorText());
      else applied.insert(applied.end(), outcome.Value().applied.begin(), outcome.Value().applied.end());
    });
  }
  go = true;
  for (auto& t : starting) t.join();
  // front() is evaluated only if the check fails, and then there is an error to show.
  EXPECT_TRUE(errors.empty()) << errors.front();
  // Sorted because the steps may be spread over several instances, in any order. Joined together
  // they must be 1, 2 and 3 with no repeats, whoever ran them.
  std::sort(applied.begin(), applied.end());
  EXPECT_EQ(applied, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Single(*instances[0], "SELECT COUNT(*) FROM things"), 2);
  EXPECT_EQ(SchemaVersion(*instances[0]), 3);

  // A release that knows fewer steps than the database has refuses it.
  auto older = MigrateSchema(*instances[0], {steps[0], steps[1]});
  // The database is at version 3 and this list ends at 2.
  ASSERT_FALSE(older.Ok());
  EXPECT_NE(older.ErrorText().find("newer than this release knows"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaMigrations, testing::Values(Backend::Sqlite, Backend::Postgres),
                         ServiceTesting::BackendName);

}  // namespace
