// The service's storage on both back ends: bound parameters, the values read back, errors,
// and batches whose writes stand or fall one by one but commit together.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "apps/service/cached_document.h"
#include "apps/service/service_database.h"
#include "apps/service/write_queue.h"
#include "tests/service/service_backends.h"

using namespace Terrace;
using namespace Terrace::Service;
using ServiceTesting::Backend;

namespace {

// The member order matters: db is opened from database by its initializer, and goes away before
// database does. Each test gets its own pair, for the back end GetParam() names.
struct ServiceStorage : testing::TestWithParam<Backend> {
  ServiceTesting::TestDatabase database{GetParam()};
  std::unique_ptr<ServiceDatabase> db = database.Open();

  // A failed ASSERT here keeps the test body from running, so the tests may use db without
  // checking it. The two NOT NULL columns are what later tests break to make a write fail, while
  // at takes a NULL.
  void SetUp() override {
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("CREATE TABLE goals (name TEXT NOT NULL, score BIGINT NOT NULL, at BIGINT)").Ok());
  }
  // A failed query gives -1, which no COUNT(*) returns, so it cannot pass for an empty table.
  long long Count() {
    auto rows = db->Query("SELECT COUNT(*) FROM goals");
    return rows && !rows.Value().empty() ? IntOf(rows.Value()[0][0]) : -1;
  }
};

TEST_P(ServiceStorage, BindsParametersAsValuesAndReadsTheirTypesBack) {
  EXPECT_EQ(db->Dialect(), GetParam() == Backend::Sqlite ? SqlDialect::Sqlite : SqlDialect::Postgres);
  // Quotes, a comment mark, letters outside ASCII and both placeholder styles: the text comes back
  // equal only if it was bound and never spliced into the SQL. The score beside it, 4000000000,
  // does not fit in 32 bits.
  const std::string hostile = "Núñez'); DROP TABLE goals;-- ?2 $1";
  ASSERT_TRUE(db->Query("INSERT INTO goals VALUES (?1, ?2, ?3)", {hostile, 4000000000LL, std::monostate{}}).Ok());
  // The ?1 inside the quoted literal has to stay text; the one outside it takes 7, and ?2 takes 1.
  ASSERT_TRUE(db->Query("INSERT INTO goals VALUES ('it''s ?1', ?1, ?2)", {7LL, 1LL}).Ok());
  auto rows = db->Query("SELECT name, score, at FROM goals WHERE score > ?1 ORDER BY score DESC", {0LL});
  ASSERT_TRUE(rows.Ok()) << rows.ErrorText();
  ASSERT_EQ(rows.Value().size(), 2u);
  EXPECT_EQ(std::get<std::string>(rows.Value()[0][0]), hostile);
  EXPECT_EQ(std::get<long long>(rows.Value()[0][1]), 4000000000LL);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(rows.Value()[0][2]));
  EXPECT_EQ(std::get<std::string>(rows.Value()[1][0]), "it's ?1");
  // A sum reads back as a whole number on both (PostgreSQL's is a numeric).
  auto sum = db->Query("SELECT SUM(score) FROM goals");
  ASSERT_TRUE(sum.Ok());
  // 4000000000 + 7. std::get throws when the variant holds another type, so this checks the type
  // as well as the number.
  EXPECT_EQ(std::get<long long>(sum.Value()[0][0]), 4000000007LL);
  EXPECT_FALSE(db->Query("SELECT nope FROM nowhere").Ok());
  EXPECT_FALSE(db->Exec("CREATE TABLE").Ok());
}

TEST_P(ServiceStorage, ABatchCommitsItsGoodWritesAndRollsBackAFailedOneAlone) {
  std::vector<SqlWrite> writes = {
      {{"INSERT INTO goals VALUES (?1, ?2, 0) RETURNING score", {std::string("ana"), 1LL}}},
      // The second statement fails: the first of this write goes too.
      {{"INSERT INTO goals VALUES ('bea', 2, 0)", {}}, {"INSERT INTO goals VALUES (NULL, 3, 0)", {}}},
      {{"INSERT INTO goals VALUES (?1, ?2, 0) RETURNING score", {std::string("cris"), 3LL}}},
  };
  auto results = db->RunBatch(writes);
  ASSERT_EQ(results.size(), 3u);
  ASSERT_TRUE(results[0].Ok()) << results[0].ErrorText();
  // The row comes from RETURNING, and the results stand in the order of the writes: index 0 is
  // ana's.
  EXPECT_EQ(IntOf(results[0].Value().at(0).at(0)), 1);
  EXPECT_FALSE(results[1].Ok());
  ASSERT_TRUE(results[2].Ok()) << results[2].ErrorText();
  // ana and cris. Had the first statement of the failed write stayed, bea would make it 3.
  EXPECT_EQ(Count(), 2);
  auto names = db->Query("SELECT name FROM goals ORDER BY name");
  ASSERT_TRUE(names.Ok());
  EXPECT_EQ(TextOf(names.Value()[0][0]), "ana");
  EXPECT_EQ(TextOf(names.Value()[1][0]), "cris");
  // The database is usable after a batch with a failure, and a reopened one sees the rows.
  EXPECT_TRUE(db->Query("INSERT INTO goals VALUES ('dani', 4, 0)").Ok());
  // The old connection is closed before the new one opens, so the three rows (ana, cris, dani) are
  // read from what was stored.
  db.reset();
  db = database.Open();
  ASSERT_TRUE(db);
  EXPECT_EQ(Count(), 3);
}

TEST_P(ServiceStorage, TheWriterCommitsConcurrentWritesInBatchesAndAnswersEachAfterItsCommit) {
  WriteQueue writer(*db);
  // 640 writes in all. i % 5 == 4 holds for i = 4, 9, 14 and 19, so each thread has 4 bad writes
  // and 16 good ones: 128 and 512 in total.
  constexpr int kThreads = 32, kEach = 20;
  std::atomic<int> ok{0}, failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, since the loop changes it while the thread runs. The rest is
    // captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Every fifth write breaks a NOT NULL: it fails alone.
        const bool bad = i % 5 == 4;
        // The score differs for every write (thread 3 with i = 7 sends 307), so an answer handed
        // to the wrong caller would not be counted as ok.
        auto r = writer.Write({{"INSERT INTO goals VALUES (?1, ?2, ?3) RETURNING score",
                                {bad ? SqlValue{} : SqlValue{std::string("fan")}, static_cast<long long>(t * 100 + i),
                                 0LL}}});
        if (bad) {
          failed += !r.Ok();
          continue;
        }
        // Answered only once it is committed: a new connection sees it.
        if (r.Ok() && IntOf(r.Value().at(0).at(0)) == t * 100 + i) ++ok;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok.load(), kThreads * kEach * 4 / 5);
  EXPECT_EQ(failed.load(), kThreads * kEach / 5);
  // Failed writes count here too: 640, not 512.
  EXPECT_EQ(writer.Writes(), static_cast<size_t>(kThreads * kEach));
  EXPECT_LT(writer.Commits(), writer.Writes()) << "writes that queued up together share a commit";
  auto other = database.Open();
  ASSERT_TRUE(other);
  auto rows = other->Query("SELECT COUNT(*) FROM goals");
  ASSERT_TRUE(rows.Ok());
  EXPECT_EQ(IntOf(rows.Value()[0][0]), ok.load());
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceStorage, testing::Values(Backend::Sqlite, Backend::Postgres),
                         ServiceTesting::BackendName);

TEST(ServiceCachedDocument, IsBuiltAtMostOncePerAgeHoweverManyAsk) {
  CachedDocument document;
  int builds = 0;
  // The count is a plain int, so this relies on Get running one build at a time. Each build
  // returns a new text, which tells the builds apart.
  const auto build = [&] { return "v" + std::to_string(++builds); };
  std::vector<std::thread> readers;
  std::atomic<int> sawFirst{0};
  for (int i = 0; i < 8; ++i)
    readers.emplace_back([&] {
      for (int j = 0; j < 100; ++j) sawFirst += *document.Get(std::chrono::milliseconds(10000), build) == "v1";
    });
  for (auto& r : readers) r.join();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(sawFirst.load(), 800);
  // The age is given with each call: the document that was young enough for 10 seconds is too old
  // for 50 ms after this sleep. An age of 0 below forces a build even right after another.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(*document.Get(std::chrono::milliseconds(50), build), "v2");
  EXPECT_EQ(*document.Get(std::chrono::milliseconds(50), build), "v2");
  EXPECT_EQ(*document.Get(std::chrono::milliseconds(0), build), "v3");
}

TEST(ServiceCachedDocument, OneReaderRebuildsWhileTheOthersGetTheHeldOneAndItsAgeStartsWhenItIsBuilt) {
  using namespace std::chrono;
  CachedDocument document;
  std::atomic<int> builds{0};
  const auto slow = [&] {
    // The build takes 300 ms against an age of 200 ms. If the age ran from the start of the build,
    // the second Get would find the document expired and return v2.
    std::this_thread::sleep_for(milliseconds(300));
    return "v" + std::to_string(++builds);
  };
  const milliseconds age(200);
  EXPECT_EQ(*document.Get(age, slow), "v1");
  // The build took longer than the age: the document is still young, counted from its end.
  EXPECT_EQ(*document.Get(age, slow), "v1");
  EXPECT_EQ(builds.load(), 1);
  std::this_thread::sleep_for(milliseconds(250));
  std::thread rebuild([&] { EXPECT_EQ(*document.Get(age, slow), "v2"); });
  // Gives the rebuild time to begin, which leaves the readers about 250 ms of it to run in. One
  // that waited for its end would miss the 150 ms limit below.
  std::this_thread::sleep_for(milliseconds(50));
  // Meanwhile, others are answered at once with the held one and start no build of their own.
  std::vector<std::thread> readers;
  std::atomic<int> quick{0};
  for (int i = 0; i < 8; ++i) {
    readers.emplace_back([&] {
      const auto start = steady_clock::now();
      const bool held = *document.Get(age, slow) == "v1";
      quick += held && steady_clock::now() - start < milliseconds(150);
    });
  }
  for (auto& r : readers) r.join();
  rebuild.join();
  EXPECT_EQ(quick.load(), 8);
  EXPECT_EQ(builds.load(), 2);
  EXPECT_EQ(*document.Get(age, slow), "v2");
}

TEST(ServiceStorageOpen, SaysWhyADatabaseCannotBeOpened) {
  // libpq takes a host that starts with a slash as a socket directory, so this fails without any
  // network.
  auto pg = ServiceDatabase::Open("postgresql:///nowhere?host=/nonexistent-terrace&user=x&connect_timeout=2");
  ASSERT_FALSE(pg.Ok());
  EXPECT_NE(pg.ErrorText().find("cannot connect to the database"), std::string::npos) << pg.ErrorText();
  // SQLite creates a missing file but not the missing directories above it.
  auto file = ServiceDatabase::Open("/nonexistent-terrace/dir/service.db");
  ASSERT_FALSE(file.Ok());
  EXPECT_NE(file.ErrorText().find("cannot open the database"), std::string::npos) << file.ErrorText();
}

}  // namespace
