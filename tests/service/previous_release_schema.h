// The tables as the release before schema versions made them (apps/service at 69b99d4, the commit
// before the service's match-day work was merged): goals with per-game totals kept by a
// trigger, votes counted in place by triggers, no stored signatures, no schema_version.
// The migration tests build a database with it, fill it as that release did and start
// this release on it.
#pragma once

#include <string>

#include "apps/service/service_database.h"

namespace Terrace::ServiceTesting {

// Builds one SQL script, in the dialect asked for, that creates the goal, total, vote, visibility
// and count tables with their indexes and triggers. Both dialects share the column lists and the
// upsert statements; they differ in the id column, the month arithmetic, the two-value minimum and
// maximum, and the way a trigger carries its body. Once the script has run, inserts into
// penalty_goals fill the two total tables and writes to voting_votes keep voting_counts, so a
// caller fills just the base rows. The tables are created without IF NOT EXISTS, so the database
// must not have them yet.
inline std::string PreviousReleaseSchema(Service::SqlDialect dialect) {
  const bool postgres = dialect == Service::SqlDialect::Postgres;
  const std::string totals =
      " target_name TEXT NOT NULL, session_id TEXT NOT NULL, user_email TEXT NOT NULL, user_name TEXT NOT NULL,"
      " score BIGINT NOT NULL, first_at BIGINT NOT NULL, last_at BIGINT NOT NULL,";
  // SQL for the first second of the UTC month a time falls in: 1709647200 (5 March 2024, 14:00)
  // gives 1709251200. AT TIME ZONE 'UTC' keeps PostgreSQL from cutting the month in the session's
  // own time zone.
  const auto month = [postgres](const std::string& seconds) {
    return postgres ? "CAST(EXTRACT(EPOCH FROM date_trunc('month', to_timestamp(" + seconds +
                          ") AT TIME ZONE 'UTC')) AS BIGINT)"
                    : "CAST(strftime('%s', " + seconds + ", 'unixepoch', 'start of month') AS INTEGER)";
  };
  // SQLite's MIN and MAX take two values; in PostgreSQL they are aggregates, so it needs LEAST and
  // GREATEST.
  const std::string least = postgres ? "LEAST" : "MIN", greatest = postgres ? "GREATEST" : "MAX";
  // The key must name the table's primary key columns, or ON CONFLICT has no constraint to match.
  // A session's first goal makes the row with first_at equal to last_at; a goal of 2 after one of
  // 1 makes the score 3, and the name and email become those of the goal inserted last.
  const auto upsert = [&](const std::string& table, const std::string& key, const std::string& monthValue) {
    return "INSERT INTO " + table + " (" + (monthValue.empty() ? "" : "month, ") +
           "target_name, session_id, user_email, user_name, score, first_at, last_at) VALUES (" +
           (monthValue.empty() ? "" : monthValue + ", ") +
           "NEW.target_name, NEW.session_id, NEW.user_email, NEW.user_name, NEW.score, NEW.created_at, NEW.created_at) "
           "ON CONFLICT (" + key + ") DO UPDATE SET score = " + table + ".score + excluded.score, "
           "first_at = " + least + "(" + table + ".first_at, excluded.first_at), "
           "last_at = " + greatest + "(" + table + ".last_at, excluded.last_at), "
           "user_email = excluded.user_email, user_name = excluded.user_name;";
  };
  const std::string sessions = upsert("penalty_sessions", "target_name, session_id", "");
  // A session with goals in two months gets a row for each month here, but one row in
  // penalty_sessions.
  const std::string months = upsert("penalty_session_months", "month, target_name, session_id", month("NEW.created_at"));
  std::string sql = std::string("CREATE TABLE penalty_goals (") +
                    (postgres ? " id BIGSERIAL PRIMARY KEY," : " id INTEGER PRIMARY KEY,") +
                    " target_name TEXT NOT NULL, user_name TEXT NOT NULL, user_email TEXT NOT NULL,"
                    " session_id TEXT NOT NULL, score BIGINT NOT NULL, ticket TEXT NOT NULL, created_at BIGINT NOT NULL);"
                    "CREATE INDEX penalty_goals_by_time ON penalty_goals(created_at);"
                    "CREATE TABLE penalty_sessions (" + totals + " PRIMARY KEY (target_name, session_id));"
                    "CREATE TABLE penalty_session_months ( month BIGINT NOT NULL," + totals +
                    " PRIMARY KEY (month, target_name, session_id));";
  if (postgres) {
    // A PostgreSQL trigger can't hold statements itself, so they go into a function. The $$
    // quoting lets the quotes around 'month' and 'UTC' stand as they are.
    sql += "CREATE OR REPLACE FUNCTION penalty_goals_totals() RETURNS trigger AS $$ BEGIN " + sessions + months +
           " RETURN NEW; END $$ LANGUAGE plpgsql;"
           "CREATE TRIGGER penalty_goals_totals AFTER INSERT ON penalty_goals FOR EACH ROW "
           "EXECUTE FUNCTION penalty_goals_totals();";
  } else {
    sql += "CREATE TRIGGER penalty_goals_totals AFTER INSERT ON penalty_goals BEGIN " + sessions + months + " END;";
  }
  sql += "CREATE TABLE voting_votes ( target_name TEXT NOT NULL, user_email TEXT NOT NULL, user_name TEXT NOT NULL,"
         " session_id TEXT NOT NULL, response TEXT NOT NULL, valid INTEGER NOT NULL, voted_at BIGINT NOT NULL,"
         " PRIMARY KEY (target_name, user_email));"
         "CREATE INDEX voting_votes_by_session ON voting_votes(session_id);"
         "CREATE INDEX voting_votes_by_email ON voting_votes(user_email);"
         "CREATE TABLE voting_visibility ( user_email TEXT PRIMARY KEY, visible INTEGER NOT NULL,"
         " updated_at BIGINT NOT NULL);"
         "CREATE TABLE voting_counts ( target_name TEXT NOT NULL, response TEXT NOT NULL, votes BIGINT NOT NULL,"
         " PRIMARY KEY (target_name, response));";
  const auto add = [](const std::string& row, const std::string& delta) {
    return "INSERT INTO voting_counts (target_name, response, votes) VALUES (" + row + ".target_name, " + row +
           ".response, " + delta +
           ") ON CONFLICT (target_name, response) DO UPDATE SET votes = voting_counts.votes + excluded.votes;";
  };
  if (postgres) {
    // A vote changed from 7 to 9 with counts 3 and 1 leaves 2 and 2. A count that falls to 0 keeps
    // its row.
    sql += "CREATE OR REPLACE FUNCTION voting_votes_counts() RETURNS trigger AS $$ BEGIN "
           "IF TG_OP = 'UPDATE' THEN " + add("OLD", "-1") + " END IF; " + add("NEW", "1") +
           " RETURN NEW; END $$ LANGUAGE plpgsql;"
           "CREATE TRIGGER voting_votes_counts AFTER INSERT OR UPDATE OF response ON voting_votes "
           "FOR EACH ROW EXECUTE FUNCTION voting_votes_counts();";
  } else {
    // SQLite has no TG_OP, so insert and update get a trigger each. An update that sets the same
    // response again takes one off and puts it back.
    sql += "CREATE TRIGGER voting_votes_count_insert AFTER INSERT ON voting_votes BEGIN " + add("NEW", "1") + " END;"
           "CREATE TRIGGER voting_votes_count_update AFTER UPDATE OF response ON voting_votes BEGIN " +
           add("OLD", "-1") + add("NEW", "1") + " END;";
  }
  return sql;
}

}  // namespace Terrace::ServiceTesting
