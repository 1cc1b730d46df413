// The statements each part of the service contributes to the schema steps
// (schema_migrations.h): they make that part's tables, or bring those of an earlier
// release up to date, and run inside the step's transaction (no BEGIN or COMMIT). Each is
// defined beside the routes that use the tables.
#pragma once

#include <string>

#include "apps/service/service_database.h"

namespace Terrace::Service {

// The goals, their per-game and per-month totals, the best games and the contests
// (penalty_routes.cpp).
std::string PenaltySchemaSql(SqlDialect dialect);
// The votes, the consents and the counts with their deltas (voting_routes.cpp).
std::string VotingSchemaSql(SqlDialect dialect);

}  // namespace Terrace::Service
