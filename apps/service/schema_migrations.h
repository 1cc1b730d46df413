// The service's tables by version: a `schema_version` table records each step applied,
// and the steps run in order at start, each in one transaction with its version row.
// Each step takes a lock first (PostgreSQL: an advisory lock; SQLite: the file's write
// lock), so that instances starting together apply a step once: the others wait, find
// its version row and go on. A change to a table is a new step at the end of
// ServiceSchemaSteps(), never an edit of an applied one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "apps/service/service_database.h"
#include "engine/core/result.h"

namespace Terrace::Service {

struct SchemaStep {
  int version = 0;  // 1, 2, 3... in order
  std::string name;
  // The step's statements (no BEGIN or COMMIT: the runner holds the transaction).
  std::function<std::string(SqlDialect)> sql;
};

struct MigrationOutcome {
  int before = 0;              // the version found
  int after = 0;               // the version now
  std::vector<int> applied;    // the steps this call applied (others may have applied the rest)
};

// The steps of terrace-service's own tables.
const std::vector<SchemaStep>& ServiceSchemaSteps();

// Applies every step above the database's version, in order. A database that is newer
// than the steps (a later release ran on it) is refused.
Result<MigrationOutcome> MigrateSchema(ServiceDatabase& database, const std::vector<SchemaStep>& steps);

// The version recorded in the database (0: none yet, or no schema_version table).
int SchemaVersion(ServiceDatabase& database);

// The tables that keep the signatures of signed writes (see GameService::StoreSigned).
std::string SignatureSchemaSql(SqlDialect dialect);

}  // namespace Terrace::Service
