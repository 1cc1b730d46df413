// The SQLite back end: one connection in WAL mode under a mutex.
#include <sqlite3.h>

#include <mutex>
#include <unordered_map>

#include "apps/service/service_database.h"

namespace Terrace::Service {

namespace {

// The public methods take the mutex and hand over to the Locked ones, which expect it to be held.
// The mutex is not recursive, so code that already holds it must call only the Locked methods.
class SqliteDatabase final : public ServiceDatabase {
 public:
  explicit SqliteDatabase(sqlite3* db) : db_(db) {}
  ~SqliteDatabase() override {
    // Statements go before the connection, because sqlite3_close refuses to close while prepared
    // statements remain.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  SqlDialect Dialect() const override { return SqlDialect::Sqlite; }

  Status Exec(const std::string& sql) override {
    std::lock_guard lock(mutex_);
    return ExecLocked(sql);
  }

  Result<std::vector<SqlRow>> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    std::lock_guard lock(mutex_);
    return QueryLocked(sql, params);
  }

  std::vector<Result<std::vector<SqlRow>>> RunBatch(const std::vector<SqlWrite>& writes) override {
    std::lock_guard lock(mutex_);
    std::vector<Result<std::vector<SqlRow>>> out;
    out.reserve(writes.size());
    // IMMEDIATE takes the write lock up front, so a busy database shows here, before any write has
    // run. Each write then gets that error, which keeps one result per write.
    if (auto begun = ExecLocked("BEGIN IMMEDIATE"); !begun) {
      for (size_t i = 0; i < writes.size(); ++i) out.emplace_back(Error{begun.ErrorText()});
      return out;
    }
    for (const SqlWrite& write : writes) {
      // A savepoint for each write lets one fail alone: if the second of three fails, its changes
      // are undone and the first and third still commit.
      QueryLocked("SAVEPOINT one", {});
      // A write without statements keeps this empty result and counts as done.
      Result<std::vector<SqlRow>> rows = std::vector<SqlRow>{};
      for (const SqlStatement& s : write) {
        rows = QueryLocked(s.sql, s.params);
        if (!rows) break;
      }
      if (!rows) QueryLocked("ROLLBACK TO one", {});
      // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE is needed after
      // success and failure alike.
      QueryLocked("RELEASE one", {});
      out.push_back(std::move(rows));
    }
    if (auto committed = ExecLocked("COMMIT"); !committed) {
      // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
      ExecLocked("ROLLBACK");
      for (auto& r : out) r = Error{"not committed: " + committed.ErrorText()};
    }
    return out;
  }

 private:
  Status ExecLocked(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      // The message is allocated by SQLite, so it is copied before it is freed.
      std::string why = message ? message : "unknown error";
      sqlite3_free(message);
      return Error{why};
    }
    return {};
  }

  Result<std::vector<SqlRow>> QueryLocked(const std::string& sql, const std::vector<SqlValue>& params) {
    // Statements are prepared once and kept: the routes run the same few again and again.
    sqlite3_stmt* stmt = nullptr;
    if (auto it = statements_.find(sql); it != statements_.end()) {
      stmt = it->second;
    } else {
      if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return Error{sqlite3_errmsg(db_)};
      if (!stmt) return std::vector<SqlRow>{};  // only a comment or blanks
      // Once the store is full, a new statement serves this one call and is finalized at the end;
      // those already stored stay.
      if (statements_.size() < kKeptStatements) statements_.emplace(sql, stmt);
    }
    const bool kept = statements_.count(sql) > 0;
    for (size_t i = 0; i < params.size(); ++i) {
      // SQLite counts parameters from 1, so params[0] binds to ?1.
      const int at = static_cast<int>(i + 1);
      const SqlValue& v = params[i];
      if (std::holds_alternative<long long>(v)) {
        sqlite3_bind_int64(stmt, at, std::get<long long>(v));
      } else if (std::holds_alternative<double>(v)) {
        sqlite3_bind_double(stmt, at, std::get<double>(v));
      } else if (std::holds_alternative<std::string>(v)) {
        const auto& s = std::get<std::string>(v);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        sqlite3_bind_text(stmt, at, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(stmt, at);
      }
    }
    std::vector<SqlRow> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      SqlRow row;
      const int n = sqlite3_column_count(stmt);
      for (int c = 0; c < n; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER: row.emplace_back(static_cast<long long>(sqlite3_column_int64(stmt, c))); break;
          case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(stmt, c)); break;
          case SQLITE_NULL: row.emplace_back(std::monostate{}); break;
          default: {
            // The text is fetched before its byte count, since the conversion to text can change
            // the length. The explicit length also keeps embedded zero bytes.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row.emplace_back(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
          }
        }
      }
      rows.push_back(std::move(row));
    }
    // The message is copied before the reset or finalize below, which can replace the connection's
    // error text.
    std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    if (kept) {
      // A kept statement must be reset and cleared, or the next call would meet a statement in
      // mid-run or inherit old parameters.
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    } else {
      sqlite3_finalize(stmt);
    }
    if (!error.empty()) return Error{error};
    return rows;
  }

  static constexpr size_t kKeptStatements = 256;
  std::mutex mutex_;
  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

Result<std::unique_ptr<ServiceDatabase>> OpenSqliteDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    // A failed open usually still returns a handle, which holds the reason and has to be closed;
    // closing null does nothing.
    std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return Error{"cannot open the database " + path + ": " + why};
  }
  // Waits up to two seconds for a lock held by another connection before reporting busy.
  sqlite3_busy_timeout(db, 2000);
  // The object owns the connection from here, so the early return below closes it.
  std::unique_ptr<ServiceDatabase> out(new SqliteDatabase(db));
  if (path != ":memory:") {
    // A commit is on disk before it is answered: an acknowledged write survives a crash
    // of the process and of the machine.
    if (auto s = out->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"); !s) return Error{s.ErrorText()};
  }
  return out;
}

}  // namespace Terrace::Service
