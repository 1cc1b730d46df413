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
#include "platform/digests.h"

namespace Terrace::Service {

namespace {

// A small JSON reader for the score body (objects, arrays, strings, numbers, literals).
struct JsonNode {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonNode> items;
  std::vector<std::pair<std::string, JsonNode>> members;

  const JsonNode* Member(std::string_view key) const {
    for (const auto& [k, v] : members)
      if (k == key) return &v;
    return nullptr;
  }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : s_(text) {}
  std::optional<JsonNode> Document() {
    auto node = Value(0);
    Space();
    if (!node || i_ != s_.size()) return std::nullopt;
    return node;
  }

 private:
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool Eat(char c) {
    Space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  std::optional<uint32_t> Hex4() {
    if (i_ + 4 > s_.size()) return std::nullopt;
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, v, 16);
    if (ec != std::errc() || p != s_.data() + i_ + 4) return std::nullopt;
    i_ += 4;
    return v;
  }
  std::optional<std::string> String() {
    if (!Eat('"')) return std::nullopt;
    std::string out;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return std::nullopt;
      const char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto cp = Hex4();
          if (!cp) return std::nullopt;
          if (*cp >= 0xD800 && *cp < 0xDC00 && i_ + 1 < s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u') {
            i_ += 2;
            auto low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          }
          AppendUtf8(out, *cp);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }
  std::optional<JsonNode> Value(int depth) {
    if (depth > 32) return std::nullopt;
    Space();
    if (i_ >= s_.size()) return std::nullopt;
    JsonNode node;
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      node.kind = JsonNode::Kind::Object;
      if (Eat('}')) return node;
      do {
        auto key = String();
        if (!key || !Eat(':')) return std::nullopt;
        auto value = Value(depth + 1);
        if (!value) return std::nullopt;
        node.members.emplace_back(std::move(*key), std::move(*value));
      } while (Eat(','));
      if (!Eat('}')) return std::nullopt;
      return node;
    }
    if (c == '[') {
      ++i_;
      node.kind = JsonNode::Kind::Array;
      if (Eat(']')) return node;
      do {
        auto value = Value(depth + 1);
        if (!value) return std::nullopt;
        node.items.push_back(std::move(*value));
      } while (Eat(','));
      if (!Eat(']')) return std::nullopt;
      return node;
    }
    if (c == '"') {
      auto text = String();
      if (!text) return std::nullopt;
      node.kind = JsonNode::Kind::String;
      node.text = std::move(*text);
      return node;
    }
    for (auto [word, kind, value] : {std::tuple{"true", JsonNode::Kind::Bool, true},
                                     std::tuple{"false", JsonNode::Kind::Bool, false},
                                     std::tuple{"null", JsonNode::Kind::Null, false}}) {
      const std::string_view w(word);
      if (s_.substr(i_, w.size()) == w) {
        i_ += w.size();
        node.kind = kind;
        node.boolean = value;
        return node;
      }
    }
    const size_t start = i_;
    while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' || s_[i_] == '+' ||
                              s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E'))
      ++i_;
    if (start == i_) return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(s_.data() + start, s_.data() + i_, v);
    if (ec != std::errc() || p != s_.data() + i_) return std::nullopt;
    node.kind = JsonNode::Kind::Number;
    node.number = v;
    return node;
  }

  std::string_view s_;
  size_t i_ = 0;
};

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void Refuse(httplib::Response& res, int status, std::string_view error) {
  res.status = status;
  std::string body = "{\"error\":";
  AppendQuoted(body, error);
  body += "}";
  res.set_content(body, "application/json");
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

std::string TextOf(const SqlValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}
long long IntOf(const SqlValue& v) {
  if (const auto* i = std::get_if<long long>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<long long>(*d);
  return 0;
}

struct SessionRow {
  std::string target, email, userName, sessionId;
  long long score = 0, first = 0, last = 0;
};

// The leaderboard document: per contest, each player's best game, best first.
std::string LeaderboardDocument(ServiceDatabase& db, bool monthly) {
  std::string sql =
      "SELECT target_name, user_email, user_name, session_id, SUM(score), MIN(created_at), MAX(created_at) "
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
  std::string out = "{\"scores\":[";
  bool firstBoard = true;
  for (auto& [target, board] : ordered) {
    std::vector<const SessionRow*> users;
    for (const auto& [player, row] : board->best) users.push_back(&row);
    std::sort(users.begin(), users.end(), [](const SessionRow* a, const SessionRow* b) {
      if (a->score != b->score) return a->score > b->score;
      return a->last < b->last;
    });
    if (users.size() > kMaxUsers) users.resize(kMaxUsers);
    const std::string start = IsoTime(monthly ? periodStart : board->first);
    const std::string end = IsoTime(monthly ? periodEnd - 1 : board->last);
    if (!firstBoard) out += ',';
    firstBoard = false;
    out += "{\"targetName\":";
    AppendQuoted(out, target);
    out += ",\"score\":" + std::to_string(users.empty() ? 0 : users.front()->score);
    out += ",\"sessionStart\":";
    AppendQuoted(out, start);
    out += ",\"sessionEnd\":";
    AppendQuoted(out, end);
    out += ",\"users\":[";
    for (size_t i = 0; i < users.size(); ++i) {
      const SessionRow& u = *users[i];
      if (i) out += ',';
      out += "{\"userName\":";
      AppendQuoted(out, u.userName);
      out += ",\"sessionId\":";
      AppendQuoted(out, u.sessionId);
      out += ",\"score\":{\"score\":" + std::to_string(u.score) + ",\"targetName\":";
      AppendQuoted(out, u.target);
      out += ",\"sessionId\":";
      AppendQuoted(out, u.sessionId);
      out += ",\"sessionStart\":";
      AppendQuoted(out, IsoTime(u.first));
      out += ",\"sessionEnd\":";
      AppendQuoted(out, IsoTime(u.last));
      out += "}}";
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

const std::string* StringMember(const JsonNode* object, std::string_view key) {
  if (!object) return nullptr;
  const JsonNode* v = object->Member(key);
  return v && v->kind == JsonNode::Kind::String ? &v->text : nullptr;
}

}  // namespace

void EnsurePenaltySchema(ServiceDatabase& database) {
  database.Exec(
      "CREATE TABLE IF NOT EXISTS penalty_goals ("
      " id INTEGER PRIMARY KEY,"
      " target_name TEXT NOT NULL,"
      " user_name TEXT NOT NULL,"
      " user_email TEXT NOT NULL,"
      " session_id TEXT NOT NULL,"
      " score INTEGER NOT NULL,"
      " ticket TEXT NOT NULL,"
      " created_at INTEGER NOT NULL);"
      "CREATE INDEX IF NOT EXISTS penalty_goals_by_time ON penalty_goals(created_at);");
}

void RegisterPenaltyRoutes(GameService& service) {
  auto schema = std::make_shared<std::once_flag>();
  auto database = [&service, schema]() -> ServiceDatabase& {
    std::call_once(*schema, [&service] { EnsurePenaltySchema(service.Database()); });
    return service.Database();
  };

  service.Server().Post(std::string(kPenaltyScorePath), [&service, database](const httplib::Request& req,
                                                                            httplib::Response& res) {
    const std::string ticket = req.get_header_value("X-Quillon-Ticket");
    if (ticket.empty()) return Refuse(res, 401, "missing ticket");
    auto body = JsonReader(req.body).Document();
    const JsonNode* user = body ? body->Member("user") : nullptr;
    const JsonNode* score = user ? user->Member("score") : nullptr;
    const std::string* userName = StringMember(user, "userName");
    const std::string* userEmail = StringMember(user, "userEmail");
    const std::string* sessionId = StringMember(user, "sessionId");
    const std::string* points = StringMember(score, "score");
    const std::string* targetName = StringMember(score, "targetName");
    if (!userName || !userEmail || !sessionId || !points || !targetName) return Refuse(res, 400, "bad body");
    // The client signs the ASCII form of its fields (other characters as "?").
    const std::string fields = ToAscii(*userName + *userEmail + *sessionId + *points + *targetName);
    if (!GameService::RequireSignature(req, res, fields, service.Config().secrets.penalty)) return;
    long long value = 0;
    auto [p, ec] = std::from_chars(points->data(), points->data() + points->size(), value);
    if (ec != std::errc() || p != points->data() + points->size() || value < 0) return Refuse(res, 400, "bad score");
    auto stored = database().Query(
        "INSERT INTO penalty_goals (target_name, user_name, user_email, session_id, score, ticket, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) RETURNING id",
        {*targetName, *userName, *userEmail, *sessionId, value, ticket, static_cast<long long>(std::time(nullptr))});
    if (!stored || stored.Value().empty()) return Refuse(res, 500, stored ? "not stored" : stored.ErrorText());
    res.set_content("{\"status\":\"ok\",\"id\":" + std::to_string(IntOf(stored.Value()[0][0])) + "}",
                    "application/json");
  });

  for (const bool monthly : {false, true}) {
    std::string path(kPenaltyLeaderboardPath);
    if (monthly) path += "_monthly";
    service.Server().Get(path, [database, monthly](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      res.set_content(LeaderboardDocument(database(), monthly), "application/json");
    });
  }
}

}  // namespace Terrace::Service
