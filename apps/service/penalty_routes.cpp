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
  tm.tm_mday = 1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  const long long start = timegm(&tm);
  tm.tm_mon += 1;
  const long long end = timegm(&tm);
  return {start, end};
}


// The document's points are 32-bit; a game's total stays below that by far (goals carry
// at most kMaxGoalPoints), and is capped rather than wrapped if it ever did not.
int ShownPoints(long long points) {
  return static_cast<int>(std::clamp<long long>(points, 0, std::numeric_limits<int>::max()));
}

struct SessionRow {
  std::string target, email, userName, sessionId;
  long long score = 0, first = 0, last = 0;
};

// The leaderboard document: per contest, each player's best game, best first. It reads
// the running totals per game (one row a session, kept by the database as goals arrive),
// never the goals themselves.
std::string LeaderboardDocument(ServiceDatabase& db, bool monthly) {
  long long periodStart = 0, periodEnd = 0;
  std::tie(periodStart, periodEnd) = ThisMonth();
  const std::string columns = "SELECT target_name, user_email, user_name, session_id, score, first_at, last_at ";
  auto rows = monthly ? db.Query(columns + "FROM penalty_session_months WHERE month = ?1", {periodStart})
                      : db.Query(columns + "FROM penalty_sessions");
  std::vector<SessionRow> sessions;
  if (rows) {
    for (const auto& r : rows.Value())
      sessions.push_back({TextOf(r[0]), TextOf(r[1]), TextOf(r[2]), TextOf(r[3]), IntOf(r[4]), IntOf(r[5]), IntOf(r[6])});
  }

  struct Board {
    std::map<std::string, SessionRow> best;  // player (e-mail, else name) -> best game
    long long first = 0, last = 0;
  };
  std::map<std::string, Board> boards;
  for (const auto& s : sessions) {
    Board& b = boards[s.target];
    if (b.best.empty() || s.first < b.first) b.first = s.first;
    b.last = std::max(b.last, s.last);
    const std::string player = s.email.empty() ? "name:" + s.userName : s.email;
    auto it = b.best.find(player);
    // A better game wins; of equal games the earlier one stands.
    if (it == b.best.end() || s.score > it->second.score || (s.score == it->second.score && s.last < it->second.last))
      b.best[player] = s;
  }
  std::vector<std::pair<std::string, Board*>> ordered;
  for (auto& [target, board] : boards) ordered.emplace_back(target, &board);
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second->last > b.second->last; });

  constexpr size_t kMaxUsers = 100;
  Penalty::LeaderBoardData document;
  for (auto& [target, board] : ordered) {
    std::vector<const SessionRow*> users;
    for (const auto& [player, row] : board->best) users.push_back(&row);
    std::sort(users.begin(), users.end(), [](const SessionRow* a, const SessionRow* b) {
      if (a->score != b->score) return a->score > b->score;
      return a->last < b->last;
    });
    if (users.size() > kMaxUsers) users.resize(kMaxUsers);
    Penalty::Score& score = document.scores.emplace_back();
    score.targetName = target;
    score.score = users.empty() ? 0 : ShownPoints(users.front()->score);
    score.sessionStart = IsoTime(monthly ? periodStart : board->first);
    score.sessionEnd = IsoTime(monthly ? periodEnd - 1 : board->last);
    for (const SessionRow* u : users) {
      Penalty::LeaderBoardUser& user = score.users.emplace_back();
      user.userName = u->userName;
      user.sessionId = u->sessionId;
      user.score = {ShownPoints(u->score), u->target, u->sessionId, IsoTime(u->first), IsoTime(u->last)};
    }
  }
  return Json::Write(document);
}

}  // namespace

void EnsurePenaltySchema(ServiceDatabase& database) {
  const bool postgres = database.Dialect() == SqlDialect::Postgres;
  // Running totals: one row per game (target, session), and one per game and calendar
  // month (UTC, by the month's first second). The database keeps them as goals go in,
  // in the goal's own transaction; files and databases from before are filled once.
  const std::string totals =
      " target_name TEXT NOT NULL,"
      " session_id TEXT NOT NULL,"
      " user_email TEXT NOT NULL,"
      " user_name TEXT NOT NULL,"
      " score BIGINT NOT NULL,"
      " first_at BIGINT NOT NULL,"
      " last_at BIGINT NOT NULL,";
  const auto month = [postgres](const std::string& seconds) {
    return postgres ? "CAST(EXTRACT(EPOCH FROM date_trunc('month', to_timestamp(" + seconds +
                          ") AT TIME ZONE 'UTC')) AS BIGINT)"
                    : "CAST(strftime('%s', " + seconds + ", 'unixepoch', 'start of month') AS INTEGER)";
  };
  const std::string least = postgres ? "LEAST" : "MIN", greatest = postgres ? "GREATEST" : "MAX";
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
  const std::string months = upsert("penalty_session_months", "month, target_name, session_id", month("NEW.created_at"));
  std::string sql = postgres ? "BEGIN; SELECT pg_advisory_xact_lock(7215001);" : "BEGIN IMMEDIATE;";
  sql += std::string("CREATE TABLE IF NOT EXISTS penalty_goals (") +
         (postgres ? " id BIGSERIAL PRIMARY KEY," : " id INTEGER PRIMARY KEY,") +
         " target_name TEXT NOT NULL,"
         " user_name TEXT NOT NULL,"
         " user_email TEXT NOT NULL,"
         " session_id TEXT NOT NULL,"
         " score BIGINT NOT NULL,"
         " ticket TEXT NOT NULL,"
         " created_at BIGINT NOT NULL);"
         "CREATE INDEX IF NOT EXISTS penalty_goals_by_time ON penalty_goals(created_at);"
         "CREATE TABLE IF NOT EXISTS penalty_sessions (" + totals + " PRIMARY KEY (target_name, session_id));"
         "CREATE TABLE IF NOT EXISTS penalty_session_months ( month BIGINT NOT NULL," + totals +
         " PRIMARY KEY (month, target_name, session_id));";
  // Filled from the goals once, when the totals are new and goals are not.
  sql += "INSERT INTO penalty_sessions SELECT target_name, session_id, MAX(user_email), MAX(user_name), SUM(score), "
         "MIN(created_at), MAX(created_at) FROM penalty_goals WHERE NOT EXISTS (SELECT 1 FROM penalty_sessions) "
         "GROUP BY target_name, session_id;"
         "INSERT INTO penalty_session_months SELECT " + month("created_at") + ", target_name, session_id, "
         "MAX(user_email), MAX(user_name), SUM(score), MIN(created_at), MAX(created_at) FROM penalty_goals "
         "WHERE NOT EXISTS (SELECT 1 FROM penalty_session_months) GROUP BY 1, target_name, session_id;";
  if (postgres) {
    sql += "CREATE OR REPLACE FUNCTION penalty_goals_totals() RETURNS trigger AS $$ BEGIN " + sessions + months +
           " RETURN NEW; END $$ LANGUAGE plpgsql;"
           "CREATE OR REPLACE TRIGGER penalty_goals_totals AFTER INSERT ON penalty_goals FOR EACH ROW "
           "EXECUTE FUNCTION penalty_goals_totals();";
  } else {
    sql += "CREATE TRIGGER IF NOT EXISTS penalty_goals_totals AFTER INSERT ON penalty_goals BEGIN " + sessions +
           months + " END;";
  }
  sql += "COMMIT;";
  if (auto made = database.Exec(sql); !made) {
    database.Exec("ROLLBACK");
    std::printf("penalty: cannot prepare the tables: %s\n", made.ErrorText().c_str());
  }
}

void RegisterPenaltyRoutes(GameService& service) {
  auto schema = std::make_shared<std::once_flag>();
  auto database = [&service, schema]() -> ServiceDatabase& {
    std::call_once(*schema, [&service] { EnsurePenaltySchema(service.Database()); });
    return service.Database();
  };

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
    long long value = 0;
    if (!ParseSmallCount(*points, kMaxGoalPoints, value)) return Refuse(res, 400, "bad score");
    // The client signs the ASCII form of its fields (other characters as "?").
    const std::string fields = ToAscii(*userName + *userEmail + *sessionId + *points + *targetName);
    if (!service.RequireSignature(req, res, fields, service.Config().secrets.penalty)) return;
    database();  // the tables exist before the first goal
    auto stored = service.Writes().Write({{
        "INSERT INTO penalty_goals (target_name, user_name, user_email, session_id, score, ticket, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) RETURNING id",
        {*targetName, *userName, *userEmail, *sessionId, value, ticket, static_cast<long long>(std::time(nullptr))}}});
    if (!stored || stored.Value().empty()) return Refuse(res, 500, stored ? "not stored" : stored.ErrorText());
    res.SetContent("{\"status\":\"ok\",\"id\":" + std::to_string(IntOf(stored.Value()[0][0])) + "}",
                    "application/json");
  }, kSignedBodyLimit);

  for (const bool monthly : {false, true}) {
    std::string path(kPenaltyLeaderboardPath);
    if (monthly) path += "_monthly";
    auto cached = std::make_shared<CachedDocument>();
    service.Server().Get(path, [&service, database, monthly, cached](const HttpRequest&, HttpResponse& res) {
      res.SetHeader("Cache-Control", "no-store");
      res.SetSharedContent(cached->Get(service.Config().documentMaxAge,
                                       [&] { return LeaderboardDocument(database(), monthly); }),
                           "application/json");
    });
  }
}

}  // namespace Terrace::Service
