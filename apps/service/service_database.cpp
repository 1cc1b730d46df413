#include "apps/service/service_database.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

namespace Terrace::Service {

bool ServiceDatabase::IsPostgresUrl(const std::string& where) {
  return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

Result<std::unique_ptr<ServiceDatabase>> ServiceDatabase::Open(const std::string& where) {
  if (IsPostgresUrl(where)) return OpenPostgresDatabase(where);
  return OpenSqliteDatabase(where);
}

Status EnsureSchema(ServiceDatabase& db, std::string_view part, const std::string& script) {
  // FNV-1a, 63 bits: the same script gives the same mark in every build.
  uint64_t hash = 14695981039346656037ULL;
  for (const char c : script) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  const long long mark = static_cast<long long>(hash >> 1);
  const std::string name(part);
  Status last;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
    if (auto made = db.Exec("CREATE TABLE IF NOT EXISTS service_schema (part TEXT PRIMARY KEY, "
                            "script_hash BIGINT NOT NULL)");
        !made) {
      last = made;
      continue;
    }
    auto held = db.Query("SELECT script_hash FROM service_schema WHERE part = ?1", {name});
    if (held && !held.Value().empty() && IntOf(held.Value()[0][0]) == mark) return {};
    last = db.Exec(script + ";INSERT INTO service_schema (part, script_hash) VALUES ('" + name + "', " +
                   std::to_string(mark) + ") ON CONFLICT (part) DO UPDATE SET script_hash = excluded.script_hash;"
                   "COMMIT;");
    if (last) return {};
    db.Exec("ROLLBACK");
  }
  return last;
}

std::vector<SqlRow> RowsOrThrow(Result<std::vector<SqlRow>> rows, std::string_view what) {
  if (!rows) throw std::runtime_error(std::string(what) + ": " + rows.ErrorText());
  return std::move(rows).Value();
}

std::string TextOf(const SqlValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

long long IntOf(const SqlValue& v) {
  if (const auto* i = std::get_if<long long>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<long long>(*d);
  return 0;
}

}  // namespace Terrace::Service
