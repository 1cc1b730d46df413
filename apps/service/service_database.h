// The game service's storage behind one interface with two back ends: an SQLite file in
// WAL mode (the embedded default) and PostgreSQL ("postgresql://..." or "postgres://...")
// for a deployment where several service instances share one database. Statements are
// written once with ?1, ?2... parameters; each back end binds them its own way. Schema
// that differs between the two asks Dialect(). Owned by the service; safe from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/result.h"

namespace Terrace::Service {

using SqlValue = std::variant<std::monostate, long long, double, std::string>;
using SqlRow = std::vector<SqlValue>;

enum class SqlDialect { Sqlite, Postgres };

struct SqlStatement {
  std::string sql;
  std::vector<SqlValue> params;
};
using SqlWrite = std::vector<SqlStatement>;

// What a back end counts for the metrics: statements or batches that failed (a duplicate
// key, which the routes answer as a replay, is not a failure), and batches run again
// after a deadlock or a serialization failure.
struct DatabaseCounters {
  std::atomic<unsigned long long> errors{0};
  std::atomic<unsigned long long> retries{0};
};

class ServiceDatabase {
 public:
  // A file path (":memory:" for an in-memory SQLite database) or a PostgreSQL URL.
  static Result<std::unique_ptr<ServiceDatabase>> Open(const std::string& where);
  static bool IsPostgresUrl(const std::string& where);

  virtual ~ServiceDatabase() = default;
  ServiceDatabase(const ServiceDatabase&) = delete;
  ServiceDatabase& operator=(const ServiceDatabase&) = delete;

  virtual SqlDialect Dialect() const = 0;
  // How many batches may run at once (each on its own connection).
  virtual size_t ConcurrentBatches() const { return 1; }
  // Statements without parameters (schema).
  virtual Status Exec(const std::string& sql) = 0;
  // One statement with bound parameters (?1, ?2, ...); returns its rows.
  virtual Result<std::vector<SqlRow>> Query(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
  // Several writes in one transaction, committed once. A write is one or more statements
  // that stand or fall together; each gets the rows of its last statement or its error
  // (a failed write is rolled back alone and the others still commit). When the commit
  // itself fails, every write carries that error. A deadlock or a serialization failure
  // is retried inside (the whole batch again, after a short, growing pause); only when
  // that keeps failing do the writes carry the error.
  virtual std::vector<Result<std::vector<SqlRow>>> RunBatch(const std::vector<SqlWrite>& writes) = 0;

  DatabaseCounters& Counters() { return counters_; }

 protected:
  ServiceDatabase() = default;
  DatabaseCounters counters_;
};

// The two back ends (service_database.cpp picks one).
Result<std::unique_ptr<ServiceDatabase>> OpenSqliteDatabase(const std::string& path);
Result<std::unique_ptr<ServiceDatabase>> OpenPostgresDatabase(const std::string& url);

// A write that failed because a row with its key exists already (a unique or primary key)
// carries an error text that starts with this, whatever the back end's own words.
inline constexpr std::string_view kDuplicateKeyError = "duplicate key: ";
inline bool IsDuplicateKey(const std::string& errorText) { return errorText.starts_with(kDuplicateKeyError); }

// Values of a row as the routes read them.
std::string TextOf(const SqlValue& v);
long long IntOf(const SqlValue& v);

}  // namespace Terrace::Service
