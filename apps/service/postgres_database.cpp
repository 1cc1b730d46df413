// The PostgreSQL back end on libpq: a few connections, each used by one caller at a
// time; ?N parameters become $N, values go as text and the server infers their types.
// A batch is pipelined (one round trip) with its statements prepared once per connection.
#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <unordered_map>

#include "apps/service/service_database.h"

namespace Terrace::Service {

namespace {

// int2, int4, int8, oid, bool; float4, float8; numeric.
constexpr Oid kInt2 = 21, kInt4 = 23, kInt8 = 20, kOid = 26, kBool = 16, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

// Only the question mark is replaced and the digits are copied after it, so "a = ?1 AND b = '?2'"
// becomes "a = $1 AND b = '?2'". A question mark with no digit behind it stays, as it may be an
// operator.
std::string ToDollarParameters(const std::string& sql) {
  std::string out;
  out.reserve(sql.size());
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    // Inside quotes all text is copied unchanged. A doubled quote, as in 'it''s', closes the
    // string and opens it again at the next character, so the state comes out right without a
    // special case.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
      out += '$';
      continue;
    }
    out += c;
  }
  return out;
}

SqlValue ValueOf(const PGresult* r, int row, int column) {
  // Tested first, because libpq returns an empty string for a null value and the two could not be
  // told apart later.
  if (PQgetisnull(r, row, column)) return std::monostate{};
  const char* text = PQgetvalue(r, row, column);
  const int length = PQgetlength(r, row, column);
  const Oid type = PQftype(r, column);
  if (type == kBool) return static_cast<long long>(text[0] == 't');
  if (type == kInt2 || type == kInt4 || type == kInt8 || type == kOid || type == kNumeric) {
    long long v = 0;
    // The whole text must be used up for the value to count as an integer. A numeric "12" becomes
    // the integer 12; "12.5" stops at the point and falls through to the double 12.5, as does a
    // whole number too large for 64 bits. This way a SUM over BIGINT, which PostgreSQL returns as
    // numeric, still arrives as an integer when it fits.
    auto [end, ec] = std::from_chars(text, text + length, v);
    if (ec == std::errc() && end == text + length) return v;
    if (type != kNumeric) return std::string(text, static_cast<size_t>(length));
    return std::strtod(text, nullptr);
  }
  if (type == kFloat4 || type == kFloat8) return std::strtod(text, nullptr);
  return std::string(text, static_cast<size_t>(length));
}

bool IsRetryable(const std::string& sqlstate) {
  // serialization_failure, deadlock_detected: another transaction won; running the batch
  // again succeeds.
  return sqlstate == "40001" || sqlstate == "40P01";
}

std::string Trimmed(std::string why) {
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  // The result is never empty, so an empty why in a Pipeline means that no error was recorded;
  // RunPipeline relies on this at its end.
  return why.empty() ? "database error" : why;
}

// One connection and the statements prepared on it (by their SQL).
struct Connection {
  // Closed with PQfinish by whoever holds the Connection; the struct has no destructor that does
  // it.
  PGconn* pg = nullptr;
  // From the SQL as the caller wrote it, with ?N, to the statement's name on the server. It must
  // be emptied whenever a batch connection is reset, since the new session knows none of the
  // names.
  std::unordered_map<std::string, std::string> prepared;
  // Counts on across resets and failed batches, so a name is not used twice even when the
  // statement it was meant for was never prepared.
  unsigned nextName = 0;
};

// Connections used by one caller at a time.
class Pool {
 public:
  // Takes no lock: it is called while the database object is being constructed, before other
  // threads can reach the pool.
  void Add(Connection* c) { idle_.push_back(c); }
  // Blocks with no time limit until a connection is idle, so a caller must not hold one while it
  // asks the same pool for another.
  Connection* Take() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty(); });
    // The connection given back last goes out first, so a lone caller's next call gets the one it
    // just used, with any transaction left open on it.
    Connection* c = idle_.back();
    idle_.pop_back();
    return c;
  }
  void Give(Connection* c) {
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(c);
    }
    // Notified after the lock is released, so the woken thread does not have to wait for the mutex
    // at once.
    available_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<Connection*> idle_;
};

// Splits its connections into two pools: RunBatch takes from one, Exec and Query from the other.
// Each call holds a Lease for its whole length, so a PGconn, which libpq does not allow two
// threads to use at once, has one user at a time. Only the batch side prepares statements. All
// calls must have ended before the object is destroyed, as the destructor closes the connections
// without waiting.
class PostgresDatabase final : public ServiceDatabase {
 public:
  PostgresDatabase(std::vector<std::unique_ptr<Connection>> connections, size_t writers)
      : connections_(std::move(connections)), writers_(writers) {
    // The first writers connections go to batches and the rest to queries: with 8 connections and
    // 4 writers, 0 to 3 and 4 to 7.
    for (size_t i = 0; i < connections_.size(); ++i) (i < writers ? batchPool_ : queryPool_).Add(connections_[i].get());
  }
  ~PostgresDatabase() override {
    for (auto& c : connections_) PQfinish(c->pg);
  }

  SqlDialect Dialect() const override { return SqlDialect::Postgres; }
  size_t ConcurrentBatches() const override { return writers_; }

  Status Exec(const std::string& sql) override {
    Lease lease(queryPool_);
    Status done = ExecOn(lease.connection->pg, sql);
    if (!done) ++counters_.errors;
    return done;
  }

  Result<std::vector<SqlRow>> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    Lease lease(queryPool_);
    auto rows = QueryOn(lease.connection->pg, sql, params);
    // A duplicate key is reported to the caller like other failures but not counted as an error,
    // since it can be an expected answer to an insert.
    if (!rows && !IsDuplicateKey(rows.ErrorText())) ++counters_.errors;
    return rows;
  }

  // The batch goes as one pipeline: BEGIN, every statement, COMMIT and one sync, so it
  // costs one round trip however many writes it holds. A write that fails aborts the
  // transaction; it gets its error and the batch runs again without it.
  std::vector<Result<std::vector<SqlRow>>> RunBatch(const std::vector<SqlWrite>& writes) override {
    Lease lease(batchPool_);
    std::vector<std::optional<Result<std::vector<SqlRow>>>> outcome(writes.size());
    // The indexes of the writes still to be committed. If write 1 of 0, 1 and 2 fails, it gets its
    // error, live becomes 0 and 2, and those two run again from BEGIN.
    std::vector<size_t> live(writes.size());
    for (size_t i = 0; i < live.size(); ++i) live[i] = i;
    // Rows of the current attempt. They move to outcome only after a commit, because an attempt
    // that was rolled back may already have filled some of them.
    std::vector<std::vector<SqlRow>> rows(writes.size());
    int retries = 0;
    // The loop ends because each pass either leaves it, removes one write from live or uses up one
    // of the limited retries.
    while (!live.empty()) {
      const Pipeline run = RunPipeline(*lease.connection, writes, live, rows);
      if (run.kind == Pipeline::Committed) {
        for (size_t i : live) outcome[i] = std::move(rows[i]);
        break;
      }
      if (run.kind == Pipeline::WriteFailed) {
        if (!IsDuplicateKey(run.why)) ++counters_.errors;
        outcome[run.write] = Error{run.why};
        live.erase(std::find(live.begin(), live.end(), run.write));
        continue;
      }
      if (run.kind == Pipeline::Retry && retries < kMaxRetries) {
        // A growing pause with jitter, so that the two sides of a deadlock do not meet again.
        const int base = std::min(2 << retries, 200);
        thread_local std::minstd_rand random{std::random_device{}()};
        std::uniform_int_distribution<int> jitter(base / 2, base + base / 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(jitter(random)));
        ++retries;
        ++counters_.retries;
        continue;
      }
      ++counters_.errors;
      // This failure belongs to no single write, so all that are still live get the same error.
      for (size_t i : live) outcome[i] = Error{"not committed: " + run.why};
      break;
    }
    std::vector<Result<std::vector<SqlRow>>> out;
    out.reserve(writes.size());
    for (auto& o : outcome) out.push_back(o ? std::move(*o) : Result<std::vector<SqlRow>>(Error{"not run"}));
    return out;
  }

 private:
  // Counted over the whole batch: removing a failed write does not start the count again.
  static constexpr int kMaxRetries = 10;

  // Returns the connection to its pool on every way out of the scope, early returns and exceptions
  // included; a connection not given back would be lost to later callers.
  struct Lease {
    explicit Lease(Pool& p) : pool(p), connection(p.Take()) {}
    ~Lease() { pool.Give(connection); }
    Pool& pool;
    Connection* connection;
  };

  // How one attempt ended. The write index has a meaning only for WriteFailed; for the other kinds
  // it stays 0.
  struct Pipeline {
    enum Kind { Committed, WriteFailed, Retry, Failed } kind = Committed;
    size_t write = 0;
    std::string why;
  };

  // A connection the server dropped (a restart) is opened again before it is used; the
  // statements prepared on it went with it.
  static bool Usable(Connection& c) {
    if (PQstatus(c.pg) == CONNECTION_OK) return true;
    PQreset(c.pg);
    // Cleared even if the reset fails, as the old session is gone either way.
    c.prepared.clear();
    return PQstatus(c.pg) == CONNECTION_OK;
  }

  // Sends the live writes as one transaction, then reads the answers. The server answers in the
  // order of sending, so sent gets one entry for each queued command and the reading loop walks it
  // in step; a command queued without its entry would shift each later result to the wrong write.
  static Pipeline RunPipeline(Connection& conn, const std::vector<SqlWrite>& writes, const std::vector<size_t>& live,
                              std::vector<std::vector<SqlRow>>& rows) {
    PGconn* c = conn.pg;
    if (!Usable(conn)) return {Pipeline::Failed, 0, Trimmed(PQerrorMessage(c))};
    if (!PQenterPipelineMode(c)) return {Pipeline::Failed, 0, Trimmed(PQerrorMessage(c))};
    struct Sent {
      long write = -1;  // -1: BEGIN or COMMIT
      bool last = false;
      const std::string* prepares = nullptr;  // a Parse of this SQL, not a statement
      std::string name;
    };
    std::vector<Sent> sent;
    // Statements queued for preparation in this run but not yet confirmed. A later use of the same
    // SQL in the batch shares the name, so fifty equal inserts cost one Parse; the name enters
    // conn.prepared only when the server has accepted it.
    std::unordered_map<std::string, std::string> preparedHere;
    bool queued = PQsendQueryParams(c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    sent.push_back({});
    std::vector<std::string> texts;
    std::vector<const char*> values;
    for (size_t w : live) {
      for (size_t k = 0; queued && k < writes[w].size(); ++k) {
        const SqlStatement& s = writes[w][k];
        std::string name;
        if (auto it = conn.prepared.find(s.sql); it != conn.prepared.end()) {
          name = it->second;
        } else if (auto here = preparedHere.find(s.sql); here != preparedHere.end()) {
          name = here->second;
        } else {
          name = "t" + std::to_string(conn.nextName++);
          queued = PQsendPrepare(c, name.c_str(), ToDollarParameters(s.sql).c_str(), 0, nullptr) == 1;
          // The Parse carries the index of the write that first needs it, so SQL the server
          // rejects is blamed on that write. The pointer to the SQL stays valid because writes
          // outlives this call.
          sent.push_back({static_cast<long>(w), false, &s.sql, name});
          preparedHere.emplace(s.sql, name);
        }
        // The two buffers are reused for each statement; this works because libpq copies the
        // parameters into its own output when the statement is queued.
        TextParameters(s.params, texts, values);
        queued = queued && PQsendQueryPrepared(c, name.c_str(), static_cast<int>(values.size()), values.data(),
                                               nullptr, nullptr, 0) == 1;
        // Marks the last statement of a write, whose rows become the result of the whole write;
        // rows of earlier statements are dropped.
        sent.push_back({static_cast<long>(w), k + 1 == writes[w].size(), nullptr, {}});
      }
    }
    queued = queued && PQsendQueryParams(c, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    sent.push_back({});
    // The sync sends what is queued and marks where the server resumes after an error. Up to that
    // point it skips everything, COMMIT included, so one failed statement keeps the whole batch
    // from being committed.
    queued = queued && PQpipelineSync(c) == 1;
    if (!queued) {
      const std::string why = Trimmed(PQerrorMessage(c));
      PQreset(c);  // the pipeline is half sent: start over on a fresh connection
      conn.prepared.clear();
      return {Pipeline::Failed, 0, why};
    }

    Pipeline out;
    bool failed = false;
    for (const Sent& one : sent) {
      PGresult* r = PQgetResult(c);
      if (!r) {
        out = {Pipeline::Failed, 0, Trimmed(PQerrorMessage(c))};
        failed = true;
        break;
      }
      const ExecStatusType status = PQresultStatus(r);
      if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        // Recorded even when a later statement fails: a prepared statement belongs to the session
        // and survives the rollback, so the next attempt can use it.
        if (one.prepares) conn.prepared.emplace(*one.prepares, one.name);
        else if (one.last) rows[static_cast<size_t>(one.write)] = RowsOf(r);
      } else if (status != PGRES_PIPELINE_ABORTED && !failed) {
        // Only the first error counts; the commands after it come back as aborted and say nothing
        // about their own writes.
        failed = true;
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const std::string sqlstate = state ? state : "";
        std::string why = Trimmed(PQresultErrorMessage(r));
        // Tested before the blame is placed: a deadlock can hit any statement, and the write it
        // hit may well succeed on the next attempt.
        if (IsRetryable(sqlstate)) {
          out = {Pipeline::Retry, 0, why};
        } else if (one.write < 0) {
          // BEGIN or COMMIT itself failed, so there is no write to take out and try again without.
          out = {Pipeline::Failed, 0, why};
        } else {
          if (sqlstate == "23505") why = std::string(kDuplicateKeyError) + why;
          out = {Pipeline::WriteFailed, static_cast<size_t>(one.write), why};
        }
      }
      PQclear(r);
      while ((r = PQgetResult(c)) != nullptr) PQclear(r);  // the end of this command's results
    }
    // The sync's own result ends the pipeline.
    if (PGresult* r = PQgetResult(c)) PQclear(r);
    while (PGresult* r = PQgetResult(c)) PQclear(r);
    // Leaving pipeline mode works only when all results have been read, which is why the loops
    // above drain them even after an error.
    PQexitPipelineMode(c);
    if (PQstatus(c) != CONNECTION_OK) return {Pipeline::Failed, 0, out.why.empty() ? Trimmed(PQerrorMessage(c)) : out.why};
    // After a failed statement the explicit BEGIN is still open because COMMIT was skipped;
    // without this the next attempt would start inside the aborted transaction.
    if (PQtransactionStatus(c) != PQTRANS_IDLE) ExecOn(c, "ROLLBACK");
    return out;
  }

  static void TextParameters(const std::vector<SqlValue>& params, std::vector<std::string>& texts,
                             std::vector<const char*>& values) {
    // Sized in full before any pointer is taken, since growing the vector later would move the
    // strings and leave values pointing at freed memory.
    texts.assign(params.size(), std::string());
    values.assign(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      const SqlValue& v = params[i];
      if (const auto* n = std::get_if<long long>(&v)) texts[i] = std::to_string(*n);
      else if (const auto* d = std::get_if<double>(&v)) texts[i] = std::to_string(*d);
      else if (const auto* s = std::get_if<std::string>(&v)) texts[i] = *s;
      // A null pointer means SQL NULL to libpq, while an empty string gets a pointer to its
      // terminator, so the two stay distinct.
      if (!std::holds_alternative<std::monostate>(v)) values[i] = texts[i].c_str();
    }
  }

  static std::vector<SqlRow> RowsOf(const PGresult* r) {
    std::vector<SqlRow> rows;
    const int n = PQntuples(r), columns = PQnfields(r);
    rows.reserve(static_cast<size_t>(n));
    for (int row = 0; row < n; ++row) {
      SqlRow& out = rows.emplace_back();
      out.reserve(static_cast<size_t>(columns));
      for (int column = 0; column < columns; ++column) out.push_back(ValueOf(r, row, column));
    }
    return rows;
  }

  // Without a result object, as when the command could not be sent, the reason is found on the
  // connection instead. The text is copied, so the result may be cleared afterwards.
  static std::string ErrorOf(PGconn* c, const PGresult* r) {
    return Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(c));
  }

  static Status ExecOn(PGconn* c, const std::string& sql) {
    if (PQstatus(c) != CONNECTION_OK) PQreset(c);
    // PQexec accepts several statements in one string, stops at the first error and returns the
    // last result. Both OK states count as success, since the string may contain a SELECT, as the
    // schema text does for its lock.
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    Status out;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) out = Error{ErrorOf(c, r)};
    PQclear(r);
    return out;
  }

  static Result<std::vector<SqlRow>> QueryOn(PGconn* c, const std::string& sql, const std::vector<SqlValue>& params) {
    // Nothing is prepared on the query connections, so unlike in Usable there is no statement map
    // to empty after the reset.
    if (PQstatus(c) != CONNECTION_OK) PQreset(c);
    std::vector<std::string> texts;
    std::vector<const char*> values;
    TextParameters(params, texts, values);
    PGresult* r = PQexecParams(c, ToDollarParameters(sql).c_str(), static_cast<int>(params.size()), nullptr,
                               values.data(), nullptr, nullptr, 0);
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
      std::string why = ErrorOf(c, r);
      const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
      // SQLSTATE 23505 is a unique violation. The prefix marks it the same way as in RunPipeline,
      // so callers see one form from both paths.
      if (state && std::string_view(state) == "23505") why = std::string(kDuplicateKeyError) + why;
      PQclear(r);
      return Error{why};
    }
    std::vector<SqlRow> rows = RowsOf(r);
    PQclear(r);
    return rows;
  }

  // Owns the Connection objects; the pools hold plain pointers to them, which stay valid because
  // each object is allocated on its own.
  std::vector<std::unique_ptr<Connection>> connections_;
  const size_t writers_;
  Pool batchPool_, queryPool_;
};

}  // namespace

// Opens all connections or none: the first that fails ends the attempt with its message, and the
// service never runs with a partly filled pool.
Result<std::unique_ptr<ServiceDatabase>> OpenPostgresDatabase(const std::string& url) {
  // Batches commit on their own connections, several at once (their writes lock rows in
  // one key order, see WriteQueue); reads have theirs, so a slow read never holds a write.
  constexpr size_t kBatchConnections = 4, kQueryConnections = 4;
  std::vector<std::unique_ptr<Connection>> connections;
  for (size_t i = 0; i < kBatchConnections + kQueryConnections; ++i) {
    PGconn* c = PQconnectdb(url.c_str());
    if (!c || PQstatus(c) != CONNECTION_OK) {
      std::string why = c ? PQerrorMessage(c) : "out of memory";
      while (!why.empty() && why.back() == '\n') why.pop_back();
      PQfinish(c);
      // Closed by hand, because destroying the vector frees the Connection structs but not the
      // libpq connections inside them.
      for (auto& open : connections) PQfinish(open->pg);
      return Error{"cannot connect to the database: " + why};
    }
    // Schema statements' notices ("relation already exists, skipping") stay out of the log.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    auto connection = std::make_unique<Connection>();
    connection->pg = c;
    connections.push_back(std::move(connection));
  }
  // From here the database object owns the connections and closes them; passing kBatchConnections
  // as writers makes the first four the batch connections.
  return std::unique_ptr<ServiceDatabase>(new PostgresDatabase(std::move(connections), kBatchConnections));
}

}  // namespace Terrace::Service
