#include "apps/service/schema_migrations.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "apps/service/schema_sql.h"

namespace Terrace::Service {

namespace {

// The advisory lock every instance takes before it reads or changes the schema.
constexpr const char* kPostgresLock = "SELECT pg_advisory_xact_lock(7215100);";

// How long an SQLite instance keeps trying for the file's write lock while another one
// migrates (a step that fills totals from many goals takes a while).
constexpr auto kSqliteLockPatience = std::chrono::seconds(120);

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

bool IsBusy(const std::string& why) { return why.find("database is locked") != std::string::npos; }

// Runs one transaction of statements under the schema lock. PostgreSQL runs a message of
// several statements as one transaction and rolls it back on the first error; SQLite's
// is opened and, on an error, rolled back here.
Status InTransaction(ServiceDatabase& db, const std::string& statements) {
  if (db.Dialect() == SqlDialect::Postgres) return db.Exec(std::string(kPostgresLock) + statements);
  const auto giveUp = std::chrono::steady_clock::now() + kSqliteLockPatience;
  for (;;) {
    Status done = db.Exec("BEGIN IMMEDIATE;" + statements + "COMMIT;");
    if (done) return done;
    db.Exec("ROLLBACK");
    if (!IsBusy(done.ErrorText()) || std::chrono::steady_clock::now() > giveUp) return done;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

std::string SignatureSchemaSql(SqlDialect dialect) {
  // The signatures of signed writes accepted within the window, kept with the writes:
  // when each leaves the window (its ts plus the window: the same for a replay, whose ts
  // is signed) and the first 64 bits of the signature. Keyed in that order, new rows go
  // in at the end of the index, so a batch touches a few of its pages rather than one a
  // write, and the past goes as a range.
  return std::string("CREATE TABLE IF NOT EXISTS service_signatures (expires_at BIGINT NOT NULL, "
                     "sign_key BIGINT NOT NULL, PRIMARY KEY (expires_at, sign_key))") +
         (dialect == SqlDialect::Postgres ? ";" : " WITHOUT ROWID;");
}

const std::vector<SchemaStep>& ServiceSchemaSteps() {
  // Step 1 makes the tables of this release, and brings those of the release before
  // (goals with per-game totals only, votes counted in place, no stored signatures) up
  // to them: the new totals are filled from the rows that are there.
  static const std::vector<SchemaStep> steps = {
      {1, "signatures, goals with their totals and best games, votes with counted deltas",
       [](SqlDialect d) { return SignatureSchemaSql(d) + PenaltySchemaSql(d) + VotingSchemaSql(d); }},
  };
  return steps;
}

int SchemaVersion(ServiceDatabase& database) {
  auto rows = database.Query("SELECT MAX(version) FROM schema_version");
  if (!rows || rows.Value().empty()) return 0;
  return static_cast<int>(IntOf(rows.Value()[0][0]));
}

Result<MigrationOutcome> MigrateSchema(ServiceDatabase& database, const std::vector<SchemaStep>& steps) {
  const SqlDialect dialect = database.Dialect();
  if (auto made = InTransaction(database,
                                "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, "
                                "name TEXT NOT NULL, applied_at BIGINT NOT NULL);");
      !made)
    return Error{"cannot make the schema_version table: " + made.ErrorText()};
  MigrationOutcome outcome;
  outcome.before = SchemaVersion(database);
  const int newest = steps.empty() ? 0 : steps.back().version;
  if (outcome.before > newest)
    return Error{"the database is at schema version " + std::to_string(outcome.before) +
                 ", newer than this release knows (" + std::to_string(newest) + "); run the release that made it"};
  int expected = 1;
  for (const SchemaStep& step : steps) {
    if (step.version != expected++) return Error{"schema steps out of order at " + std::to_string(step.version)};
    if (step.version <= outcome.before) continue;
    // The version row goes first: when another instance applied the step while this one
    // waited for the lock, the row is there, the insert fails and nothing of the step runs.
    const std::string statements = "INSERT INTO schema_version (version, name, applied_at) VALUES (" +
                                   std::to_string(step.version) + ", " + Quoted(step.name) + ", " +
                                   std::to_string(static_cast<long long>(std::time(nullptr))) + ");" +
                                   step.sql(dialect);
    if (auto applied = InTransaction(database, statements); !applied) {
      if (SchemaVersion(database) >= step.version) continue;  // applied by another instance
      return Error{"schema step " + std::to_string(step.version) + " (" + step.name + ") failed: " +
                   applied.ErrorText()};
    }
    outcome.applied.push_back(step.version);
  }
  outcome.after = SchemaVersion(database);
  return outcome;
}

}  // namespace Terrace::Service
