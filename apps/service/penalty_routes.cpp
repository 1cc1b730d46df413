#include "apps/service/penalty_routes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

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


struct SessionRow {
  std::string target, email, userName, sessionId;
  long long score = 0, first = 0, last = 0;
};

// The leaderboard document: per contest, each player's best game, best first.
std::string LeaderboardDocument(ServiceDatabase& db, bool monthly) {
  std::string sql =
      "SELECT target_name, MAX(user_email), MAX(user_name), session_id, SUM(score), MIN(created_at), MAX(created_at) "
      "FROM penalty_goals";
  std::vector<SqlValue> params;
  long long periodStart = 0, periodEnd = 0;
  if (monthly) {
    std::tie(periodStart, periodEnd) = ThisMonth();
    sql += " WHERE created_at >= ?1 AND created_at < ?2";
    params = {periodStart, periodEnd};
  }
  sql += " GROUP BY target_name, session_id";
  auto rows = db.Query(sql, params);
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
    score.score = users.empty() ? 0 : static_cast<int>(users.front()->score);
    score.sessionStart = IsoTime(monthly ? periodStart : board->first);
    score.sessionEnd = IsoTime(monthly ? periodEnd - 1 : board->last);
    for (const SessionRow* u : users) {
      Penalty::LeaderBoardUser& user = score.users.emplace_back();
      user.userName = u->userName;
      user.sessionId = u->sessionId;
      user.score = {static_cast<int>(u->score), u->target, u->sessionId, IsoTime(u->first), IsoTime(u->last)};
    }
  }
  return Json::Write(document);
}

}  // namespace

void EnsurePenaltySchema(ServiceDatabase& database) {
  const bool postgres = database.Dialect() == SqlDialect::Postgres;
  database.Exec(std::string("CREATE TABLE IF NOT EXISTS penalty_goals (") +
                (postgres ? " id BIGSERIAL PRIMARY KEY," : " id INTEGER PRIMARY KEY,") +
                " target_name TEXT NOT NULL,"
                " user_name TEXT NOT NULL,"
                " user_email TEXT NOT NULL,"
                " session_id TEXT NOT NULL,"
                " score BIGINT NOT NULL,"
                " ticket TEXT NOT NULL,"
                " created_at BIGINT NOT NULL);"
                "CREATE INDEX IF NOT EXISTS penalty_goals_by_time ON penalty_goals(created_at);");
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
    if (!FieldFits(*userName, kMaxNameBytes) || !FieldFits(*userEmail, kMaxEmailBytes) ||
        !FieldFits(*sessionId, kMaxNameBytes) || sessionId->empty() || !FieldFits(*targetName, kMaxNameBytes) ||
        targetName->empty() || !FieldFits(ticket, kMaxTicketBytes))
      return Refuse(res, 400, "bad field");
    long long value = 0;
    if (!ParseSmallCount(*points, kMaxGoalPoints, value)) return Refuse(res, 400, "bad score");
    // The client signs the ASCII form of its fields (other characters as "?").
    const std::string fields = ToAscii(*userName + *userEmail + *sessionId + *points + *targetName);
    if (!service.RequireSignature(req, res, fields, service.Config().secrets.penalty)) return;
    auto stored = database().Query(
        "INSERT INTO penalty_goals (target_name, user_name, user_email, session_id, score, ticket, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) RETURNING id",
        {*targetName, *userName, *userEmail, *sessionId, value, ticket, static_cast<long long>(std::time(nullptr))});
    if (!stored || stored.Value().empty()) return Refuse(res, 500, stored ? "not stored" : stored.ErrorText());
    res.SetContent("{\"status\":\"ok\",\"id\":" + std::to_string(IntOf(stored.Value()[0][0])) + "}",
                    "application/json");
  }, kSignedBodyLimit);

  for (const bool monthly : {false, true}) {
    std::string path(kPenaltyLeaderboardPath);
    if (monthly) path += "_monthly";
    service.Server().Get(path, [database, monthly](const HttpRequest&, HttpResponse& res) {
      res.SetHeader("Cache-Control", "no-store");
      res.SetContent(LeaderboardDocument(database(), monthly), "application/json");
    });
  }
}

}  // namespace Terrace::Service
