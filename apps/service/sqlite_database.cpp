// The SQLite back end in WAL mode: one connection under a mutex for the writer's batches
// and a second one for reads (a file only), so that a long read never holds the writer.
// A file's WAL is copied back into the database by a thread of its own on a third
// connection, not by the commit that happens to fill it: a commit costs its own pages
// and the WAL's sync only, and that sync runs outside the writer's lock.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "apps/service/service_database.h"

namespace Terrace::Service {

namespace {

// One connection and the statements prepared on it.
struct Connection {
  explicit Connection(sqlite3* d) : db(d) {}
  ~Connection() {
    for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  std::mutex mutex;
  sqlite3* db;
  std::unordered_map<std::string, sqlite3_stmt*> statements;
};

class SqliteDatabase final : public ServiceDatabase {
 public:
  SqliteDatabase(sqlite3* writer, sqlite3* reader, sqlite3* checkpointer, std::string walPath = {})
      : writer_(std::make_unique<Connection>(writer)),
        reader_(reader ? std::make_unique<Connection>(reader) : nullptr),
        walPath_(std::move(walPath)) {
    if (checkpointer) {
      checkpointer_ = std::make_unique<Connection>(checkpointer);
      checkpoints_ = std::thread([this] { RunCheckpoints(); });
    }
  }
  ~SqliteDatabase() override {
    if (checkpoints_.joinable()) {
      {
        std::lock_guard lock(checkpointMutex_);
        stopping_ = true;
      }
      checkpointWake_.notify_all();
      checkpoints_.join();
    }
    if (walFd_ >= 0) ::close(walFd_);
  }

  SqlDialect Dialect() const override { return SqlDialect::Sqlite; }

  Status Exec(const std::string& sql) override {
    std::lock_guard lock(writer_->mutex);
    Status done = ExecLocked(*writer_, sql);
    if (!done) ++counters_.errors;
    return done;
  }

  Result<std::vector<SqlRow>> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    Connection& c = reader_ ? *reader_ : *writer_;
    std::lock_guard lock(c.mutex);
    auto rows = QueryLocked(c, sql, params);
    if (!rows && !IsDuplicateKey(rows.ErrorText())) ++counters_.errors;
    return rows;
  }

  // A file's batches commit one at a time and are synced outside the writer's lock: while
  // one batch waits for the disk to take its WAL pages the next runs, and a sync takes
  // every commit before it (group commit). Until that sync a batch is not answered.
  size_t ConcurrentBatches() const override { return walPath_.empty() ? 1 : kPipelinedBatches; }

  std::vector<Result<std::vector<SqlRow>>> RunBatch(const std::vector<SqlWrite>& writes) override {
    std::vector<Result<std::vector<SqlRow>>> out;
    out.reserve(writes.size());
    {
      Connection& w = *writer_;
      std::lock_guard lock(w.mutex);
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
        if (!rows) QueryLocked(w, "ROLLBACK TO one", {});
        QueryLocked(w, "RELEASE one", {});
        out.push_back(std::move(rows));
      }
      if (auto committed = ExecLocked(w, "COMMIT"); !committed) {
        ++counters_.errors;
        ExecLocked(w, "ROLLBACK");
        for (auto& r : out) r = Error{"not committed: " + committed.ErrorText()};
        return out;
      }
    }
    if (auto synced = SyncWal(); !synced)
      for (auto& r : out) r = Error{"not on disk: " + synced.ErrorText()};
    return out;
  }

 private:
  static Status ExecLocked(Connection& c, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string why = message ? message : "unknown error";
      sqlite3_free(message);
      return Error{why};
    }
    return {};
  }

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
      if (statements.size() < kKeptStatements) statements.emplace(sql, stmt);
    }
    const bool kept = statements.count(sql) > 0;
    for (size_t i = 0; i < params.size(); ++i) {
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
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, k));
            row.emplace_back(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, k))));
          }
        }
      }
      rows.push_back(std::move(row));
    }
    std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
    const int code = sqlite3_extended_errcode(db);
    if (!error.empty() && (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE))
      error = std::string(kDuplicateKeyError) + error;
    if (kept) {
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    } else {
      sqlite3_finalize(stmt);
    }
    if (!error.empty()) return Error{error};
    return rows;
  }

  // Every 100 ms, what the WAL holds that no reader still needs goes into the database
  // (a passive checkpoint: it waits for nobody, and writers go on meanwhile). The WAL
  // starts again from its beginning once it was copied whole; a WAL that grew large all
  // the same (readers always on it) is copied whole once, waiting for its readers.
  void RunCheckpoints() {
    std::unique_lock lock(checkpointMutex_);
    while (!checkpointWake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; })) {
      lock.unlock();
      int frames = 0, copied = 0;
      sqlite3_wal_checkpoint_v2(checkpointer_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
      if (frames > kLargeWalFrames)
        sqlite3_wal_checkpoint_v2(checkpointer_->db, nullptr, SQLITE_CHECKPOINT_RESTART, &frames, &copied);
      lock.lock();
    }
  }

  // The WAL's pages so far on the disk (fdatasync: the file's data, whoever wrote it).
  Status SyncWal() {
    if (walPath_.empty()) return {};
    int fd = walFd_.load();
    if (fd < 0) {
      std::lock_guard lock(walMutex_);
      fd = walFd_.load();
      if (fd < 0) {
        fd = ::open(walPath_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return Error{"cannot open " + walPath_ + ": " + std::strerror(errno)};
        walFd_ = fd;
      }
    }
    if (::fdatasync(fd) != 0) return Error{std::string("cannot sync the WAL: ") + std::strerror(errno)};
    return {};
  }

  static constexpr size_t kKeptStatements = 256;
  static constexpr size_t kPipelinedBatches = 3;
  static constexpr int kLargeWalFrames = 64 * 1024;  // 256 MB of 4 kB pages
  std::unique_ptr<Connection> writer_, reader_, checkpointer_;
  std::string walPath_;  // empty: in memory
  std::mutex walMutex_;
  std::atomic<int> walFd_{-1};
  std::thread checkpoints_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopping_ = false;
};

Result<sqlite3*> OpenConnection(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return Error{"cannot open the database " + path + ": " + why};
  }
  sqlite3_busy_timeout(db, 2000);
  // 32 MB of pages: the indexes that writes touch at random places (signatures, voters)
  // stay in memory.
  sqlite3_exec(db, "PRAGMA cache_size=-32768; PRAGMA wal_autocheckpoint=0; PRAGMA mmap_size=1073741824;", nullptr, nullptr, nullptr);
  return db;
}

}  // namespace

Result<std::unique_ptr<ServiceDatabase>> OpenSqliteDatabase(const std::string& path) {
  auto writer = OpenConnection(path);
  if (!writer) return Error{writer.ErrorText()};
  if (path == ":memory:") return std::unique_ptr<ServiceDatabase>(new SqliteDatabase(writer.Value(), nullptr, nullptr));
  // A commit is on disk before it is answered: an acknowledged write survives a crash
  // of the process and of the machine. The commit itself does not wait for the disk
  // (synchronous=NORMAL: in WAL mode the file stays whole at any crash); RunBatch syncs
  // the WAL after it, outside the writer's lock, before any of the batch is answered.
  // The writer never checkpoints (the checkpoint thread does).
  char* message = nullptr;
  if (sqlite3_exec(writer.Value(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0;",
                   nullptr, nullptr, &message) !=
      SQLITE_OK) {
    std::string why = message ? message : "unknown error";
    sqlite3_free(message);
    sqlite3_close(writer.Value());
    return Error{why};
  }
  auto reader = OpenConnection(path);
  if (!reader) {
    sqlite3_close(writer.Value());
    return Error{reader.ErrorText()};
  }
  auto checkpointer = OpenConnection(path);
  if (!checkpointer) {
    sqlite3_close(writer.Value());
    sqlite3_close(reader.Value());
    return Error{checkpointer.ErrorText()};
  }
  // A checkpoint syncs the database file before the WAL may start again: what was
  // acknowledged stays on disk either way.
  sqlite3_exec(checkpointer.Value(), "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  const char* file = sqlite3_db_filename(writer.Value(), "main");
  return std::unique_ptr<ServiceDatabase>(new SqliteDatabase(writer.Value(), reader.Value(), checkpointer.Value(),
                                                             std::string(file ? file : path.c_str()) + "-wal"));
}

}  // namespace Terrace::Service
