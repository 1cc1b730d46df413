/*
 * Picks the back end from the address and unwraps query results into plain C++ values for callers
 * that want no error handling of their own.
 */
#include "apps/service/service_database.h"

#include <cstdint>
#include <stdexcept>

namespace Terrace::Service {

bool ServiceDatabase::IsPostgresUrl(const std::string& where) {
  return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

Result<std::unique_ptr<ServiceDatabase>> ServiceDatabase::Open(const std::string& where) {
  if (IsPostgresUrl(where)) return OpenPostgresDatabase(where);
  return OpenSqliteDatabase(where);
}

// The error text follows what, so the exception says which query failed; good rows are moved out,
// not copied.
std::vector<SqlRow> RowsOrThrow(Result<std::vector<SqlRow>> rows, std::string_view what) {
  if (!rows) throw std::runtime_error(std::string(what) + ": " + rows.ErrorText());
  return std::move(rows).Value();
}

std::string TextOf(const SqlValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

// A double is cut toward zero, so 2.9 gives 2; text is not parsed and reads as 0.
long long IntOf(const SqlValue& v) {
  if (const auto* i = std::get_if<long long>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<long long>(*d);
  return 0;
}

}  // namespace Terrace::Service
