// The game service's storage: one SQLite file in WAL mode, so that readers never wait
// for the writer. Feature routes create their own tables at start-up through Exec.
// Owned by the service; used from the server's worker threads under one mutex.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/result.h"

struct sqlite3;

namespace Terrace::Service {

using SqlValue = std::variant<std::monostate, long long, double, std::string>;
using SqlRow = std::vector<SqlValue>;

class ServiceDatabase {
 public:
  // ":memory:" for an in-memory database.
  static Result<std::unique_ptr<ServiceDatabase>> Open(const std::string& path);
  ~ServiceDatabase();
  ServiceDatabase(const ServiceDatabase&) = delete;
  ServiceDatabase& operator=(const ServiceDatabase&) = delete;

  // Statements without parameters (schema).
  Status Exec(const std::string& sql);
  // One statement with bound parameters (?1, ?2, ...); returns its rows.
  Result<std::vector<SqlRow>> Query(const std::string& sql, const std::vector<SqlValue>& params = {});

 private:
  explicit ServiceDatabase(sqlite3* db) : db_(db) {}
  std::mutex mutex_;
  sqlite3* db_;
};

}  // namespace Terrace::Service
