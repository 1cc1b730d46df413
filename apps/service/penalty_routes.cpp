/*
 * Takes signed goals in over HTTP, stores each as a row and serves ranked boards computed from
 * those rows. The POST handler checks the request step by step, then hands one INSERT to the
 * service; a database trigger made by the schema text carries that row on into the per-game
 * totals, each player's best game and the list of contests. The GET handlers go through a cached
 * document whose builder reads mainly the best-game tables, so ranking needs no pass over the
 * goals. The tables and the trigger must exist before the first request. The rule that names a
 * player (the email, or "name:" and the user name when the email is empty) is written out in the
 * trigger, in the one-time fill and in the POST handler, and the three must agree.
 */
#include "apps/service/penalty_routes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "apps/service/cached_document.h"
#include "apps/service/game_service.h"
#include "apps/service/service_database.h"
#include "apps/service/signed_request.h"
#include "apps/service/schema_sql.h"
#include "common/documents/json.h"
#include "common/documents/penalty/leaderboard_records.h"
#include "platform/digests.h"

namespace Terrace::Service {

namespace {

// The score body as the game sends it; every field is required.
struct SubmittedScore {
  std::optional<std::string> score;  // the points, as text
  std::optional<std::string> targetName;
};
TERRACE_JSON_RECORD(SubmittedScore, score, targetName)

struct SubmittedUser {
  // Optional, so that the handler can tell an absent field from an empty one: an empty userEmail
  // is accepted and the player is then known by name, while an absent one is refused.
  std::optional<std::string> userName, userEmail, sessionId;
  SubmittedScore score;
};
TERRACE_JSON_RECORD(SubmittedUser, userName, userEmail, sessionId, score)

struct SubmittedBody {
  SubmittedUser user;
};
TERRACE_JSON_RECORD(SubmittedBody, user)

struct ErrorBody {
  std::string error;
};
TERRACE_JSON_RECORD(ErrorBody, error)

void Refuse(HttpResponse& res, int status, std::string_view error) {
  res.status = status;
  res.SetContent(Json::Write(ErrorBody{std::string(error)}), "application/json");
}

// Formats in UTC whatever the server's time zone is: 1700000000 gives "2023-11-14T22:13:20Z". That
// is 20 characters and the terminator, so the 32-byte buffer has room to spare.
std::string IsoTime(long long seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

// This calendar month in UTC: [start, end) in seconds since 1970.
std::pair<long long, long long> ThisMonth() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  // The day is set to 1 before the month is moved on; from the 31st, adding a month could
  // otherwise land on a day the next month lacks and roll over into the one after.
  tm.tm_mday = 1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  const long long start = timegm(&tm);
  // In December tm_mon becomes 12, which timegm normalizes to January of the next year, so the end
  // needs no special case.
  tm.tm_mon += 1;
  const long long end = timegm(&tm);
  return {start, end};
}


// The document's points are 32-bit; a game's total stays below that by far (goals carry
// at most kMaxGoalPoints), and is capped rather than wrapped if it ever did not.
int ShownPoints(long long points) {
  // Clamped while still 64-bit, before the cast: 3000000000 shows as 2147483647, and a negative
  // total shows as 0.
  return static_cast<int>(std::clamp<long long>(points, 0, std::numeric_limits<int>::max()));
}

// The most players one board shows; both board queries bind it as their LIMIT.
constexpr size_t kMaxUsers = 100;

// The leaderboard document: per contest, each player's best game, best first. Each board
// is read from the players' best games as the database keeps them (one row a player and
// contest, and one a player, contest and month), by an index in rank order: a board costs
// the rows it shows, however many games are stored.
std::string LeaderboardDocument(ServiceDatabase& db, bool monthly) {
  long long periodStart = 0, periodEnd = 0;
  // Taken once for the whole document, so that every monthly board uses the same bounds even when
  // the month turns while the document is being built.
  std::tie(periodStart, periodEnd) = ThisMonth();
  // What one contest needs until the boards are sorted. The rows in users keep the column order of
  // the SELECT (name, session, score, first, last) and are read by index below, so both queries
  // must list their columns alike.
  struct Board {
    std::string target;
    long long first = 0, last = 0;
    std::vector<SqlRow> users;
  };
  std::vector<Board> boards;
  auto targets = db.Query("SELECT target_name FROM penalty_targets ORDER BY target_name LIMIT 1000");
  // Without the contests there is nothing to walk through, so the answer is a valid document with
  // no boards rather than an error.
  if (!targets) {
    std::printf("penalty: cannot read the leaderboard: %s\n", targets.ErrorText().c_str());
    return Json::Write(Penalty::LeaderBoardData{});
  }
  // Reads a single number: the first column of the first row, or 0 when the query fails or gives
  // no row.
  const auto single = [&](const std::string& sql, const std::vector<SqlValue>& params) {
    auto rows = db.Query(sql, params);
    return rows && !rows.Value().empty() ? IntOf(rows.Value()[0][0]) : 0;
  };
  for (const auto& t : targets.Value()) {
    Board board{TextOf(t[0])};
    // Equal scores are ranked by last_at, so the player who got there first stands higher. The
    // monthly query compares month with periodStart exactly; this works because the trigger stores
    // the month as its first second in UTC, the same value ThisMonth computes.
    auto users = monthly ? db.Query("SELECT user_name, session_id, score, first_at, last_at FROM penalty_best_months "
                                    "WHERE month = ?1 AND target_name = ?2 ORDER BY score DESC, last_at LIMIT ?3",
                                    {periodStart, board.target, static_cast<long long>(kMaxUsers)})
                         : db.Query("SELECT user_name, session_id, score, first_at, last_at FROM penalty_best "
                                    "WHERE target_name = ?1 ORDER BY score DESC, last_at LIMIT ?2",
                                    {board.target, static_cast<long long>(kMaxUsers)});
    // A read that fails skips this board just as an empty one does, and the other contests are
    // still shown. The skip also guarantees that each stored board has at least one row, which the
    // use of front() below depends on.
    if (!users || users.Value().empty()) continue;  // no game in this period
    board.users = std::move(users).Value();
    // A monthly board leaves first at 0, since its shown start is the month's own; last is still
    // needed, because it decides the order of the boards.
    if (monthly) {
      board.last = single("SELECT MAX(created_at) FROM penalty_goals WHERE target_name = ?1 AND created_at >= ?2 "
                          "AND created_at < ?3", {board.target, periodStart, periodEnd});
    } else {
      board.first = single("SELECT MIN(created_at) FROM penalty_goals WHERE target_name = ?1", {board.target});
      board.last = single("SELECT MAX(created_at) FROM penalty_goals WHERE target_name = ?1", {board.target});
    }
    boards.push_back(std::move(board));
  }
  // The contest with the latest goal comes first. The sort is stable, so contests with the same
  // last second keep the name order they were read in.
  std::stable_sort(boards.begin(), boards.end(), [](const Board& a, const Board& b) { return a.last > b.last; });

  Penalty::LeaderBoardData document;
  for (const Board& board : boards) {
    Penalty::Score& score = document.scores.emplace_back();
    score.targetName = board.target;
    // The rows arrive best first, so the front row's score is the contest's top score.
    score.score = ShownPoints(IntOf(board.users.front()[2]));
    score.sessionStart = IsoTime(monthly ? periodStart : board.first);
    // The period's end is exclusive, so one second is taken off to show the last moment inside it:
    // for November 2023 the end is 1701388800 and the board shows "2023-11-30T23:59:59Z".
    score.sessionEnd = IsoTime(monthly ? periodEnd - 1 : board.last);
    for (const SqlRow& u : board.users) {
      Penalty::LeaderBoardUser& user = score.users.emplace_back();
      user.userName = TextOf(u[0]);
      user.sessionId = TextOf(u[1]);
      user.score = {ShownPoints(IntOf(u[2])), board.target, user.sessionId, IsoTime(IntOf(u[3])), IsoTime(IntOf(u[4]))};
    }
  }
  return Json::Write(document);
}

}  // namespace

// Returns one string of statements that can run at each start: tables and indexes are made only if
// absent, the fills run only into empty tables, and the trigger is replaced. The order matters, as
// the fills read the tables made before them and the best games are picked from totals filled just
// before.
std::string PenaltySchemaSql(SqlDialect dialect) {
  const bool postgres = dialect == SqlDialect::Postgres;
  // Running totals: one row per game (target, session), and one per game and calendar
  // month (UTC, by the month's first second); each player's best game per contest, all
  // time and per month; the contests. The database keeps them as goals go in, in the
  // goal's own transaction; files and databases from before are filled once.
  const std::string totals =
      " target_name TEXT NOT NULL,"
      " session_id TEXT NOT NULL,"
      " user_email TEXT NOT NULL,"
      " user_name TEXT NOT NULL,"
      " score BIGINT NOT NULL,"
      " first_at BIGINT NOT NULL,"
      " last_at BIGINT NOT NULL,";
  // SQL for the first second of the UTC month that holds a time: 1700000000 (14 November 2023)
  // gives 1698796800 (1 November, 00:00). AT TIME ZONE 'UTC' keeps the PostgreSQL session's own
  // zone from shifting the boundary; in SQLite strftime returns text, hence the cast.
  const auto month = [postgres](const std::string& seconds) {
    return postgres ? "CAST(EXTRACT(EPOCH FROM date_trunc('month', to_timestamp(" + seconds +
                          ") AT TIME ZONE 'UTC')) AS BIGINT)"
                    : "CAST(strftime('%s', " + seconds + ", 'unixepoch', 'start of month') AS INTEGER)";
  };
  // The smaller and larger of two values within one row: SQLite's MIN and MAX do this when given
  // two arguments, while PostgreSQL has them as aggregates only.
  const std::string least = postgres ? "LEAST" : "MIN", greatest = postgres ? "GREATEST" : "MAX";
  // Adds the new goal to its running total. The first goal of a game inserts the row; later ones
  // add to it, so three goals of 1 point leave 1, 2 and then 3. The name and email follow the
  // newest goal. The key must be exactly the table's primary key, or ON CONFLICT has no unique
  // constraint to match.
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
  // The game just updated becomes its player's best when it beats it (it is the best
  // already when it is the same game); of equal games the earlier one stands.
  const std::string player = "CASE WHEN NEW.user_email = '' THEN 'name:' || NEW.user_name ELSE NEW.user_email END";
  // Copies the game's total from the sessions table, so it must run after the upsert of that table
  // in the same trigger. If a player's best is game A with 5, game B at 5 changes nothing and B at
  // 6 replaces A; a further goal in A updates A's own row through the session_id test. The WHERE
  // of the SELECT is also needed by SQLite, which could otherwise read ON CONFLICT as the ON of a
  // join.
  const auto best = [&](const std::string& table, const std::string& sessions, bool byMonth) {
    const std::string m = byMonth ? "month, " : "";
    return "INSERT INTO " + table + " (" + m + "target_name, player, session_id, user_name, score, first_at, last_at) "
           "SELECT " + m + "target_name, " + player + ", session_id, user_name, score, first_at, last_at FROM " +
           sessions + " WHERE target_name = NEW.target_name AND session_id = NEW.session_id" +
           (byMonth ? " AND month = " + month("NEW.created_at") : "") + " "
           "ON CONFLICT (" + m + "target_name, player) DO UPDATE SET session_id = excluded.session_id, "
           "user_name = excluded.user_name, score = excluded.score, first_at = excluded.first_at, "
           "last_at = excluded.last_at WHERE excluded.score > " + table + ".score OR excluded.session_id = " + table +
           ".session_id;";
  };
  // The pieces of the trigger body. The totals come before the bests, which read them; the other
  // way round, a best game would lag one goal behind.
  const std::string sessions = upsert("penalty_sessions", "target_name, session_id", "");
  const std::string months = upsert("penalty_session_months", "month, target_name, session_id", month("NEW.created_at"));
  const std::string bests = best("penalty_best", "penalty_sessions", false) +
                            best("penalty_best_months", "penalty_session_months", true);
  // A contest is added once; a goal for a known one takes no lock on it.
  const std::string contest = postgres ? "INSERT INTO penalty_targets VALUES (NEW.target_name) ON CONFLICT DO NOTHING;"
                                       : "INSERT OR IGNORE INTO penalty_targets VALUES (NEW.target_name);";
  // The one-time fill inserts into these tables without naming columns, so this order (after the
  // optional month) must stay equal to that of its SELECT list.
  const std::string bestColumns =
      " target_name TEXT NOT NULL, player TEXT NOT NULL, session_id TEXT NOT NULL, user_name TEXT NOT NULL,"
      " score BIGINT NOT NULL, first_at BIGINT NOT NULL, last_at BIGINT NOT NULL,";
  std::string sql = std::string("CREATE TABLE IF NOT EXISTS penalty_goals (") +
         (postgres ? " id BIGSERIAL PRIMARY KEY," : " id INTEGER PRIMARY KEY,") +
         " target_name TEXT NOT NULL,"
         " user_name TEXT NOT NULL,"
         " user_email TEXT NOT NULL,"
         " session_id TEXT NOT NULL,"
         " score BIGINT NOT NULL,"
         " ticket TEXT NOT NULL,"
         " created_at BIGINT NOT NULL);"
         "CREATE INDEX IF NOT EXISTS penalty_goals_by_time ON penalty_goals(created_at);"
         "CREATE INDEX IF NOT EXISTS penalty_goals_by_target ON penalty_goals(target_name, created_at);"
         "CREATE TABLE IF NOT EXISTS penalty_sessions (" + totals + " PRIMARY KEY (target_name, session_id));"
         "CREATE TABLE IF NOT EXISTS penalty_session_months ( month BIGINT NOT NULL," + totals +
         " PRIMARY KEY (month, target_name, session_id));"
         "CREATE TABLE IF NOT EXISTS penalty_best (" + bestColumns + " PRIMARY KEY (target_name, player));"
         "CREATE INDEX IF NOT EXISTS penalty_best_by_rank ON penalty_best(target_name, score DESC, last_at);"
         "CREATE TABLE IF NOT EXISTS penalty_best_months ( month BIGINT NOT NULL," + bestColumns +
         " PRIMARY KEY (month, target_name, player));"
         "CREATE INDEX IF NOT EXISTS penalty_best_months_by_rank ON penalty_best_months(month, target_name, score DESC, "
         "last_at);"
         "CREATE TABLE IF NOT EXISTS penalty_targets (target_name TEXT PRIMARY KEY);";
  // Filled from the goals once, when the totals are new and goals are not.
  sql += "INSERT INTO penalty_sessions SELECT target_name, session_id, MAX(user_email), MAX(user_name), SUM(score), "
         "MIN(created_at), MAX(created_at) FROM penalty_goals WHERE NOT EXISTS (SELECT 1 FROM penalty_sessions) "
         "GROUP BY target_name, session_id;"
         "INSERT INTO penalty_session_months SELECT " + month("created_at") + ", target_name, session_id, "
         "MAX(user_email), MAX(user_name), SUM(score), MIN(created_at), MAX(created_at) FROM penalty_goals "
         "WHERE NOT EXISTS (SELECT 1 FROM penalty_session_months) GROUP BY 1, target_name, session_id;";
  // Picks each player's best among the games already stored: the rows are numbered per contest and
  // player, and per month if asked, with the highest score first and the earlier last goal first
  // among equals. Of games with 5, 7 and 7 points, the 7 that ended first gets place 1 and is
  // inserted.
  const auto fillBest = [&](const std::string& table, const std::string& from, bool byMonth) {
    const std::string m = byMonth ? "month, " : "";
    return "INSERT INTO " + table + " SELECT " + m + "target_name, player, session_id, user_name, score, first_at, "
           "last_at FROM (SELECT s.*, CASE WHEN user_email = '' THEN 'name:' || user_name ELSE user_email END AS player, "
           "ROW_NUMBER() OVER (PARTITION BY " + m + "target_name, CASE WHEN user_email = '' THEN 'name:' || user_name "
           "ELSE user_email END ORDER BY score DESC, last_at) AS place FROM " + from + " s) ranked WHERE place = 1 AND "
           "NOT EXISTS (SELECT 1 FROM " + table + ");";
  };
  sql += fillBest("penalty_best", "penalty_sessions", false) +
         fillBest("penalty_best_months", "penalty_session_months", true) +
         "INSERT INTO penalty_targets SELECT DISTINCT target_name FROM penalty_sessions "
         "WHERE NOT EXISTS (SELECT 1 FROM penalty_targets);";
  // The same statements form the trigger in both dialects, but PostgreSQL needs them inside a
  // function. The $$ quoting lets the single quotes in them stand as they are.
  if (postgres) {
    sql += "CREATE OR REPLACE FUNCTION penalty_goals_totals() RETURNS trigger AS $$ BEGIN " + sessions + months +
           bests + contest + " RETURN NEW; END $$ LANGUAGE plpgsql;"
           "CREATE OR REPLACE TRIGGER penalty_goals_totals AFTER INSERT ON penalty_goals FOR EACH ROW "
           "EXECUTE FUNCTION penalty_goals_totals();";
  } else {
    // Files from before kept only the totals: the trigger is made again with the rest.
    sql += "DROP TRIGGER IF EXISTS penalty_goals_totals;"
           "CREATE TRIGGER penalty_goals_totals AFTER INSERT ON penalty_goals BEGIN " + sessions + months + bests +
           contest + " END;";
  }
  return sql;
}

void EnsurePenaltySchema(ServiceDatabase& database) {
  const bool postgres = database.Dialect() == SqlDialect::Postgres;
  // The lock makes processes that start together take turns, so only one at a time creates and
  // fills the tables. PostgreSQL drops the advisory lock when the transaction ends; in SQLite,
  // BEGIN IMMEDIATE takes the write lock at once rather than at the first write.
  const std::string sql = (postgres ? "BEGIN; SELECT pg_advisory_xact_lock(7215001);" : "BEGIN IMMEDIATE;") +
                          PenaltySchemaSql(database.Dialect()) + "COMMIT;";
  if (auto made = database.Exec(sql); !made) {
    // A statement that fails before COMMIT can leave the transaction open, so it is ended here;
    // the error text is still held in made.
    database.Exec("ROLLBACK");
    std::printf("penalty: cannot prepare the tables: %s\n", made.ErrorText().c_str());
  }
}

void RegisterPenaltyRoutes(GameService& service) {
  // The tables are made by the schema steps at start (schema_migrations.h).
  auto database = [&service]() -> ServiceDatabase& { return service.Database(); };

  service.Server().Post(std::string(kPenaltyScorePath), [&service, database](const HttpRequest& req,
                                                                            HttpResponse& res) {
    const std::string ticket = req.Header("X-Quillon-Ticket");
    if (ticket.empty()) return Refuse(res, 401, "missing ticket");
    const auto body = Json::Parse<SubmittedBody>(req.body);
    if (!body) return Refuse(res, 400, "bad body");
    const SubmittedUser& u = body->user;
    const auto& userName = u.userName;
    const auto& userEmail = u.userEmail;
    const auto& sessionId = u.sessionId;
    const auto& points = u.score.score;
    const auto& targetName = u.score.targetName;
    if (!userName || !userEmail || !sessionId || !points || !targetName) return Refuse(res, 400, "bad body");
    if (!NameFits(*userName, kMaxNameBytes) || !FieldFits(*userEmail, kMaxEmailBytes) ||
        !FieldFits(*sessionId, kMaxNameBytes) || sessionId->empty() || !FieldFits(*targetName, kMaxNameBytes) ||
        targetName->empty() || !FieldFits(ticket, kMaxTicketBytes))
      return Refuse(res, 400, "bad field");
    // The number goes to the database, while the text the client sent stays in use for the
    // signature, which has to cover the characters exactly as they came.
    long long value = 0;
    if (!ParseSmallCount(*points, kMaxGoalPoints, value)) return Refuse(res, 400, "bad score");
    // The client signs the ASCII form of its fields (other characters as "?").
    const std::string fields = ToAscii(*userName + *userEmail + *sessionId + *points + *targetName);
    // On false the handler returns without writing a response of its own. The check comes before
    // the store, so nothing is inserted for a request that does not pass it.
    if (!service.RequireSignature(req, res, fields, service.Config().secrets.penalty)) return;
    database();  // the tables exist before the first goal
    // The rows a goal locks: its contest's player's best games, then the game's totals.
    const std::string player = userEmail->empty() ? "name:" + *userName : *userEmail;
    // The \x1f between the parts keeps different rows from sharing a key: without it, target "ab"
    // with player "c" would read the same as "a" with "bc".
    std::string order = "penalty\x1f" + *targetName + '\x1f' + player + '\x1f' + *sessionId;
    // One write of one statement. The trigger's updates belong to the same transaction, so a goal
    // and its totals are stored together or not at all. RETURNING id makes the insert give back
    // one row with one column, which the answer below reads.
    auto stored = service.StoreSigned(
        req, res,
        {{"INSERT INTO penalty_goals (target_name, user_name, user_email, session_id, score, ticket, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) RETURNING id",
          {*targetName, *userName, *userEmail, *sessionId, value, ticket, static_cast<long long>(std::time(nullptr))}}},
        std::move(order));
    if (!stored) return;
    if (stored->empty()) return GameService::AnswerUnavailable(res, "a goal was not stored", "no id came back");
    res.SetContent("{\"status\":\"ok\",\"id\":" + std::to_string(IntOf((*stored)[0][0])) + "}",
                    "application/json");
  }, kSignedBodyLimit);

  for (const bool monthly : {false, true}) {
    std::string path(kPenaltyLeaderboardPath);
    if (monthly) path += "_monthly";
    // One cache for each route, so the all-time and the monthly documents never mix. The handler
    // holds it by shared_ptr and keeps it alive after this loop ends.
    auto cached = std::make_shared<CachedDocument>();
    service.Server().Get(path, [&service, database, monthly, cached](const HttpRequest&, HttpResponse& res) {
      // Tells clients and proxies to keep no copy; how old a document may get is left to the
      // service's own cache and documentMaxAge.
      res.SetHeader("Cache-Control", "no-store");
      res.SetSharedContent(cached->Get(service.Config().documentMaxAge,
                                       [&] { return LeaderboardDocument(database(), monthly); }),
                           "application/json");
    });
  }
}

}  // namespace Terrace::Service
