// The PostgreSQL back end on libpq: a few connections, each used by one caller at a
// time; ?N parameters become $N, values go as text and the server infers their types.
#include <libpq-fe.h>

#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "apps/service/service_database.h"

namespace Terrace::Service {

namespace {

// int2, int4, int8, oid, bool; float4, float8; numeric.
constexpr Oid kInt2 = 21, kInt4 = 23, kInt8 = 20, kOid = 26, kBool = 16, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

// Rewrites ?1 as $1 outside quotes: "a = ?1 AND b = '?2'" becomes "a = $1 AND b = '?2'". quote
// holds the quote character that is open, or 0. A doubled quote inside a literal closes and
// reopens it, which comes to the same. A question mark with no digit after it is left alone.
std::string ToDollarParameters(const std::string& sql) {
  std::string out;
  out.reserve(sql.size());
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
      // Only the question mark is replaced; the digits are copied by the next turns, so ?12
      // becomes $12.
      out += '$';
      continue;
    }
    out += c;
  }
  return out;
}

// Turns one text-format field into a typed value: NULL into monostate, booleans into 1 or 0,
// numbers into long long or double, anything else into a string.
SqlValue ValueOf(const PGresult* r, int row, int column) {
  if (PQgetisnull(r, row, column)) return std::monostate{};
  const char* text = PQgetvalue(r, row, column);
  const int length = PQgetlength(r, row, column);
  const Oid type = PQftype(r, column);
  if (type == kBool) return static_cast<long long>(text[0] == 't');
  if (type == kInt2 || type == kInt4 || type == kInt8 || type == kOid || type == kNumeric) {
    long long v = 0;
    // The whole text must be used up to count as an integer. A numeric "3", as SUM over BIGINT
    // gives, becomes the integer 3; "2.5" stops at the point and goes on to strtod.
    auto [end, ec] = std::from_chars(text, text + length, v);
    if (ec == std::errc() && end == text + length) return v;
    if (type != kNumeric) return std::string(text, static_cast<size_t>(length));
    return std::strtod(text, nullptr);
  }
  if (type == kFloat4 || type == kFloat8) return std::strtod(text, nullptr);
  return std::string(text, static_cast<size_t>(length));
}

// A fixed pool of connections. Each public call that runs SQL leases one for its whole length and
// works through the static helpers, never through another public call, which would need a second
// lease and could wait forever on an exhausted pool.
class PostgresDatabase final : public ServiceDatabase {
 public:
  explicit PostgresDatabase(std::vector<PGconn*> connections) : connections_(std::move(connections)) {
    for (PGconn* c : connections_) idle_.push_back(c);
  }
  ~PostgresDatabase() override {
    for (PGconn* c : connections_) PQfinish(c);
  }

  SqlDialect Dialect() const override { return SqlDialect::Postgres; }

  // The string may hold several statements; they all run on the one leased connection, so a script
  // from BEGIN to COMMIT stays together.
  Status Exec(const std::string& sql) override {
    Lease lease(*this);
    return ExecOn(lease.connection, sql);
  }

  Result<std::vector<SqlRow>> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    Lease lease(*this);
    return QueryOn(lease.connection, sql, params);
  }

  // Runs many writes in one transaction and returns one result per write, in the same order. Each
  // write has its own savepoint: if the second of three fails, its result is the error and the
  // other two are still committed. A write's result is the rows of its last statement, or of none
  // if it is empty.
  std::vector<Result<std::vector<SqlRow>>> RunBatch(const std::vector<SqlWrite>& writes) override {
    Lease lease(*this);
    PGconn* c = lease.connection;
    std::vector<Result<std::vector<SqlRow>>> out;
    out.reserve(writes.size());
    if (auto begun = ExecOn(c, "BEGIN"); !begun) {
      for (size_t i = 0; i < writes.size(); ++i) out.emplace_back(Error{begun.ErrorText()});
      return out;
    }
    for (const SqlWrite& write : writes) {
      ExecOn(c, "SAVEPOINT one");
      Result<std::vector<SqlRow>> rows = std::vector<SqlRow>{};
      for (const SqlStatement& s : write) {
        rows = QueryOn(c, s.sql, s.params);
        if (!rows) break;
      }
      // After an error PostgreSQL refuses further statements until this rollback. It leaves the
      // savepoint in place, so the release below is needed on both paths.
      if (!rows) ExecOn(c, "ROLLBACK TO SAVEPOINT one");
      ExecOn(c, "RELEASE SAVEPOINT one");
      out.push_back(std::move(rows));
    }
    if (auto committed = ExecOn(c, "COMMIT"); !committed) {
      ExecOn(c, "ROLLBACK");
      // Nothing was stored, so even writes that had succeeded, with rows already in hand, must
      // report an error.
      for (auto& r : out) r = Error{"not committed: " + committed.ErrorText()};
    }
    return out;
  }

 private:
  // Holds one connection for a scope and gives it back on every way out. With all of them lent,
  // the constructor waits, without a time limit, for one to return.
  struct Lease {
    explicit Lease(PostgresDatabase& db) : owner(db) {
      std::unique_lock lock(owner.mutex_);
      owner.available_.wait(lock, [&] { return !owner.idle_.empty(); });
      connection = owner.idle_.back();
      owner.idle_.pop_back();
      // A connection the server dropped (a restart) is opened again before it is used.
      if (PQstatus(connection) != CONNECTION_OK) PQreset(connection);
    }
    ~Lease() {
      std::lock_guard lock(owner.mutex_);
      owner.idle_.push_back(connection);
      owner.available_.notify_one();
    }
    PostgresDatabase& owner;
    PGconn* connection = nullptr;
  };

  // Without a result, the connection holds the message. libpq ends its messages with a newline,
  // which is trimmed to suit a one-line log.
  static std::string ErrorOf(PGconn* c, const PGresult* r) {
    std::string why = r ? PQresultErrorMessage(r) : PQerrorMessage(c);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    return why.empty() ? "database error" : why;
  }

  static Status ExecOn(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    Status out;
    // Both statuses are success: a script may hold a SELECT, which yields rows nobody reads here.
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) out = Error{ErrorOf(c, r)};
    PQclear(r);
    return out;
  }

  static Result<std::vector<SqlRow>> QueryOn(PGconn* c, const std::string& sql, const std::vector<SqlValue>& params) {
    // Sized once and never resized, because values points into these strings until the query has
    // been sent.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      const SqlValue& v = params[i];
      if (const auto* n = std::get_if<long long>(&v)) texts[i] = std::to_string(*n);
      else if (const auto* d = std::get_if<double>(&v)) texts[i] = std::to_string(*d);
      else if (const auto* s = std::get_if<std::string>(&v)) texts[i] = *s;
      // A null pointer is how libpq takes SQL NULL; an empty string keeps its pointer and stays an
      // empty string.
      if (!std::holds_alternative<std::monostate>(v)) values[i] = texts[i].c_str();
    }
    PGresult* r = PQexecParams(c, ToDollarParameters(sql).c_str(), static_cast<int>(params.size()), nullptr,
                               values.data(), nullptr, nullptr, 0);
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
      // Copied before PQclear, which frees the message along with the result.
      std::string why = ErrorOf(c, r);
      PQclear(r);
      return Error{why};
    }
    std::vector<SqlRow> rows;
    // A statement that returns no rows, such as an INSERT without RETURNING, has a count of 0 and
    // gives an empty vector.
    const int n = PQntuples(r), columns = PQnfields(r);
    rows.reserve(static_cast<size_t>(n));
    for (int row = 0; row < n; ++row) {
      SqlRow& out = rows.emplace_back();
      out.reserve(static_cast<size_t>(columns));
      for (int column = 0; column < columns; ++column) out.push_back(ValueOf(r, row, column));
    }
    PQclear(r);
    return rows;
  }

  // Owns every connection until the destructor closes them; idle_ lists those not lent out and is
  // guarded by mutex_.
  std::vector<PGconn*> connections_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<PGconn*> idle_;
};

}  // namespace

// Opens all the connections or none: if the third fails, the two before it are closed, as no pool
// owns them yet. A failed PQconnectdb still hands back an object that holds the message and has to
// be finished.
Result<std::unique_ptr<ServiceDatabase>> OpenPostgresDatabase(const std::string& url) {
  constexpr int kConnections = 4;
  std::vector<PGconn*> connections;
  for (int i = 0; i < kConnections; ++i) {
    PGconn* c = PQconnectdb(url.c_str());
    if (!c || PQstatus(c) != CONNECTION_OK) {
      std::string why = c ? PQerrorMessage(c) : "out of memory";
      while (!why.empty() && why.back() == '\n') why.pop_back();
      PQfinish(c);
      for (PGconn* open : connections) PQfinish(open);
      return Error{"cannot connect to the database: " + why};
    }
    // Schema statements' notices ("relation already exists, skipping") stay out of the log.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    connections.push_back(c);
  }
  return std::unique_ptr<ServiceDatabase>(new PostgresDatabase(std::move(connections)));
}

}  // namespace Terrace::Service
