// The SQLite back end in WAL mode: one connection under a mutex for the writer's batches
// and a second one for reads (a file only), so that a long read never holds the writer.
#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "apps/service/service_database.h"

namespace Terrace::Service {

namespace {

// One connection and the statements prepared on it.
struct Connection {
  explicit Connection(sqlite3* d) : db(d) {}
  // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
  // statements.
  ~Connection() {
    for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  std::mutex mutex;
  sqlite3* db;
  // Keyed by the exact SQL text. The connection owns them, and they are used only under its mutex.
  std::unordered_map<std::string, sqlite3_stmt*> statements;
};

class SqliteDatabase final : public ServiceDatabase {
 public:
  SqliteDatabase(sqlite3* writer, sqlite3* reader)
      : writer_(std::make_unique<Connection>(writer)), reader_(reader ? std::make_unique<Connection>(reader) : nullptr) {}

  SqlDialect Dialect() const override { return SqlDialect::Sqlite; }

  Status Exec(const std::string& sql) override {
    std::lock_guard lock(writer_->mutex);
    Status done = ExecLocked(*writer_, sql);
    if (!done) ++counters_.errors;
    return done;
  }

  // Without a reader this shares the writer's connection and mutex. A statement that writes may
  // come through here too, such as an INSERT with RETURNING; on the reader it then competes with
  // the writer for the file's write lock.
  Result<std::vector<SqlRow>> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    Connection& c = reader_ ? *reader_ : *writer_;
    std::lock_guard lock(c.mutex);
    auto rows = QueryLocked(c, sql, params);
    // A duplicate key is an outcome the caller handles, so it is returned as an error but not
    // counted as one.
    if (!rows && !IsDuplicateKey(rows.ErrorText())) ++counters_.errors;
    return rows;
  }

  // Runs many writes in one transaction, so they share one commit. The results match the writes by
  // position, each holding the rows of its write's last statement or its first error. Of three
  // writes where the second hits a duplicate key, the first and third are still stored and only
  // out[1] is an error.
  std::vector<Result<std::vector<SqlRow>>> RunBatch(const std::vector<SqlWrite>& writes) override {
    Connection& w = *writer_;
    std::lock_guard lock(w.mutex);
    std::vector<Result<std::vector<SqlRow>>> out;
    out.reserve(writes.size());
    // IMMEDIATE takes the write lock now, so a lock that cannot be had fails the whole batch
    // before any write has run.
    if (auto begun = ExecLocked(w, "BEGIN IMMEDIATE"); !begun) {
      for (size_t i = 0; i < writes.size(); ++i) out.emplace_back(Error{begun.ErrorText()});
      return out;
    }
    for (const SqlWrite& write : writes) {
      QueryLocked(w, "SAVEPOINT one", {});
      Result<std::vector<SqlRow>> rows = std::vector<SqlRow>{};
      for (const SqlStatement& s : write) {
        rows = QueryLocked(w, s.sql, s.params);
        if (!rows) break;
      }
      if (!rows && !IsDuplicateKey(rows.ErrorText())) ++counters_.errors;
      // ROLLBACK TO undoes the write but leaves the savepoint open, so the RELEASE below is needed
      // on both paths.
      if (!rows) QueryLocked(w, "ROLLBACK TO one", {});
      QueryLocked(w, "RELEASE one", {});
      out.push_back(std::move(rows));
    }
    // Writes that had succeeded are lost with a failed commit, so every result becomes an error.
    // The ROLLBACK ends a transaction still open, which would make the next BEGIN fail.
    if (auto committed = ExecLocked(w, "COMMIT"); !committed) {
      ++counters_.errors;
      ExecLocked(w, "ROLLBACK");
      for (auto& r : out) r = Error{"not committed: " + committed.ErrorText()};
    }
    return out;
  }

 private:
  // The caller holds c.mutex. The text may hold several statements; the run stops at the first
  // failure, so a script that opened a transaction can leave it open for the caller to roll back.
  static Status ExecLocked(Connection& c, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string why = message ? message : "unknown error";
      sqlite3_free(message);
      return Error{why};
    }
    return {};
  }

  // The caller holds c.mutex. An error in the middle of stepping discards the rows already read.
  static Result<std::vector<SqlRow>> QueryLocked(Connection& c, const std::string& sql,
                                                 const std::vector<SqlValue>& params) {
    sqlite3* db = c.db;
    auto& statements = c.statements;
    // Statements are prepared once and kept: the routes run the same few again and again.
    sqlite3_stmt* stmt = nullptr;
    if (auto it = statements.find(sql); it != statements.end()) {
      stmt = it->second;
    } else {
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return Error{sqlite3_errmsg(db)};
      if (!stmt) return std::vector<SqlRow>{};  // only a comment or blanks
      // Nothing is evicted: once the map is full, a new text is prepared and finalized on each
      // call.
      if (statements.size() < kKeptStatements) statements.emplace(sql, stmt);
    }
    const bool kept = statements.count(sql) > 0;
    for (size_t i = 0; i < params.size(); ++i) {
      // SQLite numbers parameters from 1, so params[0] fills ?1.
      const int at = static_cast<int>(i + 1);
      const SqlValue& v = params[i];
      if (std::holds_alternative<long long>(v)) {
        sqlite3_bind_int64(stmt, at, std::get<long long>(v));
      } else if (std::holds_alternative<double>(v)) {
        sqlite3_bind_double(stmt, at, std::get<double>(v));
      } else if (std::holds_alternative<std::string>(v)) {
        const auto& s = std::get<std::string>(v);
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
      for (int k = 0; k < n; ++k) {
        switch (sqlite3_column_type(stmt, k)) {
          case SQLITE_INTEGER: row.emplace_back(static_cast<long long>(sqlite3_column_int64(stmt, k))); break;
          case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(stmt, k)); break;
          case SQLITE_NULL: row.emplace_back(std::monostate{}); break;
          default: {
            // The text is fetched before its length, so that sqlite3_column_bytes counts the UTF-8
            // form; the explicit length keeps embedded zero bytes.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, k));
            row.emplace_back(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, k))));
          }
        }
      }
      rows.push_back(std::move(row));
    }
    // The message and code are read before the reset or finalize below, which can change them.
    std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
    const int code = sqlite3_extended_errcode(db);
    // The extended code separates a duplicate key from other constraint failures, such as NOT
    // NULL.
    if (!error.empty() && (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE))
      error = std::string(kDuplicateKeyError) + error;
    if (kept) {
      // The reset ends the statement's hold on its read snapshot. It keeps bound values, so these
      // are cleared separately.
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    } else {
      sqlite3_finalize(stmt);
    }
    if (!error.empty()) return Error{error};
    return rows;
  }

  static constexpr size_t kKeptStatements = 256;
  std::unique_ptr<Connection> writer_, reader_;
};

Result<sqlite3*> OpenConnection(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    // A failed open usually still hands back a handle that must be closed; closing null does
    // nothing.
    sqlite3_close(db);
    return Error{"cannot open the database " + path + ": " + why};
  }
  // Waits up to 2 seconds for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(db, 2000);
  // 32 MB of pages: the indexes that writes touch at random places (signatures, voters)
  // stay in memory.
  sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
  return db;
}

}  // namespace

Result<std::unique_ptr<ServiceDatabase>> OpenSqliteDatabase(const std::string& path) {
  auto writer = OpenConnection(path);
  if (!writer) return Error{writer.ErrorText()};
  // Each open of ":memory:" makes a separate database, so a second connection would see none of
  // the tables.
  if (path == ":memory:") return std::unique_ptr<ServiceDatabase>(new SqliteDatabase(writer.Value(), nullptr));
  // A commit is on disk before it is answered: an acknowledged write survives a crash
  // of the process and of the machine.
  char* message = nullptr;
  if (sqlite3_exec(writer.Value(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, &message) !=
      SQLITE_OK) {
    std::string why = message ? message : "unknown error";
    sqlite3_free(message);
    sqlite3_close(writer.Value());
    return Error{why};
  }
  auto reader = OpenConnection(path);
  if (!reader) {
    // No object owns the writer's handle yet, so it is closed by hand.
    sqlite3_close(writer.Value());
    return Error{reader.ErrorText()};
  }
  return std::unique_ptr<ServiceDatabase>(new SqliteDatabase(writer.Value(), reader.Value()));
}

}  // namespace Terrace::Service
