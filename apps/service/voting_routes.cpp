#include "apps/service/voting_routes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/service/content_files.h"
#include "apps/service/cached_document.h"
#include "apps/service/game_service.h"
#include "apps/service/service_database.h"
#include "common/documents/json.h"
#include "common/documents/languages.h"
#include "common/documents/voting/voting_data_model.h"

namespace Terrace::Service {

namespace {

using namespace MotmSubmodule;

// ---- The seed file ----------------------------------------------------------------

struct SeedText {  // one text in the languages of the language table: {"es": ..., "ca": ...}
  Terrace::Languages::PerLanguage<std::string> byLanguage;
};
constexpr auto TerraceJsonFields(const SeedText*) {
  return Terrace::Json::Fields(Terrace::Json::Field("", &SeedText::byLanguage));
}

struct SeedPlayer {
  std::string id, name, number;
  std::string position;  // a key of the seed's positions
  std::string image;
  bool enabled = true;  // false: listed, but not votable (injured)
};
TERRACE_JSON_RECORD(SeedPlayer, id, name, number, position, image, enabled)

struct SeedPrize {
  std::string prizeUrl, prizeClickthroughUrl;
};
TERRACE_JSON_RECORD(SeedPrize, prizeUrl, prizeClickthroughUrl)

struct SeedTarget {
  std::string targetName, gameId, homeTeam, awayTeam;
  SeedText title;
  double startHours = 0, endHours = 0;  // from the start of the current UTC day
  std::vector<std::string> players;     // squad ids, in the order of the responses
  std::map<std::string, int> votes;     // votes cast before this service kept them, by player id
  SeedPrize prize;                      // for the users who picked a winner
};
TERRACE_JSON_RECORD(SeedTarget, targetName, gameId, homeTeam, awayTeam, title, startHours, endHours, players, votes,
                    prize)

struct SeedFan {
  std::string userName, userEmail, sessionId;
  bool share = false;                        // consents to be listed
  std::map<std::string, std::string> votes;  // target name -> player id
};
TERRACE_JSON_RECORD(SeedFan, userName, userEmail, sessionId, share, votes)

struct Seed {
  std::map<std::string, SeedText> positions;
  std::vector<SeedPlayer> squad;
  std::vector<SeedTarget> matches;
  std::vector<SeedTarget> season;
  std::vector<SeedFan> fans;
};
TERRACE_JSON_RECORD(Seed, positions, squad, matches, season, fans)

// ---- Bodies -----------------------------------------------------------------------

// The vote's body: VoteBody (common/documents/voting/voting_routes.h).

struct ErrorBody {
  std::string error;
};
TERRACE_JSON_RECORD(ErrorBody, error)

struct StatusBody {
  std::string status = "ok";
};
TERRACE_JSON_RECORD(StatusBody, status)

void Refuse(HttpResponse& res, int status, std::string_view error) {
  res.status = status;
  res.SetContent(Terrace::Json::Write(ErrorBody{std::string(error)}), "application/json");
}

void Answer(HttpResponse& res, std::string body) {
  res.SetHeader("Cache-Control", "no-store");
  res.SetContent(std::move(body), "application/json");
}

std::string IsoTime(double ms) {
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}


// "ca-ES,ca;q=0.9" -> "ca": a language of the language table, the default otherwise.
std::string LanguageOf(const std::string& acceptLanguage) {
  return std::string(Terrace::Languages::LanguageOf(acceptLanguage).code);
}

// The text in a language, else in its fallbacks; an empty text reads the default language's.
const std::string& InLanguage(const SeedText& text, const std::string& language) {
  const std::string& chosen = text.byLanguage.For(language);
  return chosen.empty() ? text.byLanguage.For(Terrace::Languages::kLanguages[Terrace::Languages::kDefault].code) : chosen;
}

// ---- The routes' state ------------------------------------------------------------

enum class Feed { Matches, Season };

struct StoredVote {
  std::string target, email, userName, sessionId, response;
  bool valid = false;
  long long votedAt = 0;
};

// The consent a vote carries, kept in the vote's own transaction: ?1 email, ?2 valid, ?3 when.
constexpr std::string_view kConsentOfVote =
    "INSERT INTO voting_visibility (user_email, visible, updated_at) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(user_email) DO UPDATE SET visible = excluded.visible, updated_at = excluded.updated_at";

class Voting {
 public:
  Voting(GameService& service, VotingRoutesOptions options) : service_(service), options_(std::move(options)) {
    if (!options_.clockMs) {
      options_.clockMs = [] {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
      };
    }
  }

  long long NowMs() const { return options_.clockMs(); }

  // Hours of the seed are counted from the start of the current UTC day.
  double DayStartMs() const {
    constexpr long long kDay = 24LL * 3600 * 1000;
    return static_cast<double>(NowMs() / kDay * kDay);
  }

  // The seed and the schema, once; the sample fans' votes go in as stored votes.
  void Prepare() {
    std::call_once(once_, [this] {
      EnsureVotingSchema(service_.Database());
      auto file = LoadContentFile(service_.Config().contentRoot, options_.seedPath, service_.PublicUrl());
      if (!file) {
        std::printf("voting: no season seed at %s; the match list is empty\n", options_.seedPath.c_str());
        return;
      }
      auto parsed = Terrace::Json::Parse<Seed>(file->body);
      if (!parsed) {
        std::printf("voting: the season seed %s is not a JSON object; the match list is empty\n",
                    options_.seedPath.c_str());
        return;
      }
      seed_ = std::move(*parsed);
      for (const SeedPlayer& p : seed_.squad) players_[p.id] = &p;
      const long long now = NowMs();
      for (const SeedFan& fan : seed_.fans) {
        for (const auto& [target, player] : fan.votes) {
          // A fan's first vote on a target sets the fan's consent, as any vote does.
          auto inserted = service_.Database().Query(
              "INSERT INTO voting_votes (target_name, user_email, user_name, session_id, response, valid, voted_at) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(target_name, user_email) DO NOTHING RETURNING 1",
              {target, fan.userEmail, fan.userName, fan.sessionId, player, static_cast<long long>(fan.share), now});
          if (inserted && !inserted.Value().empty())
            service_.Database().Query(std::string(kConsentOfVote),
                                      {fan.userEmail, static_cast<long long>(fan.share), now});
        }
      }
    });
  }

  const SeedTarget* FindTarget(Feed feed, const std::string& name) const {
    const auto& list = feed == Feed::Matches ? seed_.matches : seed_.season;
    for (const SeedTarget& t : list)
      if (t.targetName == name) return &t;
    return nullptr;
  }
  // A target of the match list or, failing that, of the season feed.
  const SeedTarget* FindAnyTarget(const std::string& name) const {
    const SeedTarget* t = FindTarget(Feed::Matches, name);
    return t ? t : FindTarget(Feed::Season, name);
  }

  // Whether a response may be voted for on this target: a named, enabled player of it.
  bool IsCandidate(const SeedTarget& target, const std::string& response) const {
    if (std::find(target.players.begin(), target.players.end(), response) == target.players.end()) return false;
    const auto it = players_.find(response);
    return it != players_.end() && !it->second->name.empty() && it->second->enabled;
  }

  // Votes per target and response: the seed's earlier votes plus every stored vote.
  std::map<std::string, std::map<std::string, int>> Counts() {
    std::map<std::string, std::map<std::string, int>> counts;
    for (const auto* list : {&seed_.matches, &seed_.season})
      for (const SeedTarget& t : *list)
        for (const auto& [response, n] : t.votes) counts[t.targetName][response] += n;
    auto rows = service_.Database().Query("SELECT target_name, response, votes FROM voting_counts WHERE votes <> 0");
    if (rows) {
      for (const auto& r : rows.Value()) counts[TextOf(r[0])][TextOf(r[1])] += static_cast<int>(IntOf(r[2]));
    }
    return counts;
  }

  double StartMs(const SeedTarget& t, double dayStart) const { return dayStart + t.startHours * 3600.0 * 1000.0; }
  double EndMs(const SeedTarget& t, double dayStart) const { return dayStart + t.endHours * 3600.0 * 1000.0; }

  // The winners of a closed target: the most voted responses (none when nobody voted).
  static std::set<std::string> Winners(const std::map<std::string, int>& counts) {
    int most = 0;
    for (const auto& [response, n] : counts) most = std::max(most, n);
    std::set<std::string> out;
    if (most == 0) return out;
    for (const auto& [response, n] : counts)
      if (n == most) out.insert(response);
    return out;
  }

  TargetsDataModel Document(Feed feed, const std::string& language) {
    const double dayStart = DayStartMs();
    const double now = static_cast<double>(NowMs());
    const auto counts = Counts();
    TargetsDataModel out;
    for (const SeedTarget& t : feed == Feed::Matches ? seed_.matches : seed_.season) {
      targets& target = out.targets.emplace_back();
      target.targetName = t.targetName;
      target.startTime = StartMs(t, dayStart);
      target.endTime = EndMs(t, dayStart);
      const bool closed = now > target.endTime;
      target.metaData = {t.homeTeam, t.awayTeam, t.gameId, closed, InLanguage(t.title, language)};
      const auto found = counts.find(t.targetName);
      const std::map<std::string, int> none;
      const auto& votes = found == counts.end() ? none : found->second;
      const std::set<std::string> winners = closed ? Winners(votes) : std::set<std::string>{};
      for (const std::string& id : t.players) {
        responses& r = target.responses.emplace_back();
        r.response = id;
        const auto v = votes.find(id);
        r.votes = v == votes.end() ? 0 : v->second;
        const auto p = players_.find(id);
        if (p == players_.end()) continue;  // an unknown id: an entry that is not a player
        const SeedPlayer& player = *p->second;
        const auto position = seed_.positions.find(player.position);
        r.metaData = {player.name,
                      player.id,
                      player.number,
                      player.image,
                      position == seed_.positions.end() ? player.position : InLanguage(position->second, language),
                      player.enabled,
                      winners.count(id) > 0};
      }
    }
    return out;
  }

  std::vector<StoredVote> VotesWhere(const std::string& column, const std::string& value) {
    std::vector<StoredVote> out;
    auto rows = service_.Database().Query(
        "SELECT target_name, user_email, user_name, session_id, response, valid, voted_at FROM voting_votes WHERE " +
            column + " = ?1 ORDER BY voted_at, target_name",
        {value});
    if (!rows) return out;
    for (const auto& r : rows.Value())
      out.push_back({TextOf(r[0]), TextOf(r[1]), TextOf(r[2]), TextOf(r[3]), TextOf(r[4]), IntOf(r[5]) != 0,
                     IntOf(r[6])});
    return out;
  }

  // 1 for a vote on a closed target that picked one of its winners.
  int Points(const StoredVote& vote, const std::map<std::string, std::map<std::string, int>>& counts,
             double dayStart, double now) const {
    const SeedTarget* t = FindAnyTarget(vote.target);
    if (!t || now <= EndMs(*t, dayStart)) return 0;
    const auto found = counts.find(vote.target);
    if (found == counts.end()) return 0;
    return Winners(found->second).count(vote.response) ? 1 : 0;
  }

  std::string UserScore(const std::string& email) {
    const double dayStart = DayStartMs(), now = static_cast<double>(NowMs());
    const auto counts = Counts();
    UserModel model;
    for (const StoredVote& v : VotesWhere("user_email", email)) {
      const SeedTarget* t = FindAnyTarget(v.target);
      if (!t) continue;
      const int points = Points(v, counts, dayStart, now);
      const std::string start = IsoTime(StartMs(*t, dayStart)), end = IsoTime(EndMs(*t, dayStart));
      Scores& s = model.scores.emplace_back();
      s = {v.target, points, v.valid, start, end, {}};
      s.users.push_back({v.userName, v.email, v.sessionId, {points, v.target, v.valid, v.sessionId, start, end}});
    }
    return Terrace::Json::Write(model);
  }

  std::string UserHistory(const std::string& email) {
    const double dayStart = DayStartMs(), now = static_cast<double>(NowMs());
    const auto counts = Counts();
    UserHistoryModel model;
    for (const StoredVote& v : VotesWhere("user_email", email)) {
      const SeedTarget* t = FindAnyTarget(v.target);
      if (!t) continue;
      const int points = Points(v, counts, dayStart, now);
      const std::string start = IsoTime(StartMs(*t, dayStart)), end = IsoTime(EndMs(*t, dayStart));
      UserHistory::Scores& s = model.scores.emplace_back();
      s = {v.target, points, v.valid, v.response, start, end, {}};
      s.users.push_back(
          {v.userName, v.email, v.sessionId, true, {points, v.target, v.valid, v.response, v.sessionId, start, end}});
    }
    return Terrace::Json::Write(model);
  }

  // The prize of a target for the account that picked one of its winners, else "{}".
  std::string Prize(const std::string& sessionId, const std::string& targetName) {
    const SeedTarget* t = FindTarget(Feed::Matches, targetName);
    if (!t || t->prize.prizeUrl.empty()) return "{}";
    const double dayStart = DayStartMs(), now = static_cast<double>(NowMs());
    const auto counts = Counts();
    for (const StoredVote& v : VotesWhere("session_id", sessionId)) {
      if (v.target != targetName || Points(v, counts, dayStart, now) == 0) continue;
      return Terrace::Json::Write(UserPrizes{targetName, t->prize.prizeUrl, t->prize.prizeClickthroughUrl});
    }
    return "{}";
  }

  // The users who consented, by points over the closed targets; the caller's row bold.
  struct RankedUser {
    std::string email, userName, sessionId;
    int points = 0;
    long long last = 0;  // when the user's last vote arrived: earlier breaks ties
  };
  struct Ranking {
    std::vector<RankedUser> users;  // best first, at most 100
    std::string start, end;
  };

  // The users who consented, by points over the closed targets: one pass over the votes,
  // at most once per the service's document age however many ask.
  std::shared_ptr<const Ranking> CurrentRanking() {
    std::lock_guard lock(rankingMutex_);
    const auto now = std::chrono::steady_clock::now();
    if (ranking_ && service_.Config().documentMaxAge.count() > 0 && now - rankedAt_ < service_.Config().documentMaxAge)
      return ranking_;
    const double dayStart = DayStartMs(), nowMs = static_cast<double>(NowMs());
    const auto counts = Counts();
    auto rows = service_.Database().Query(
        "SELECT v.target_name, v.user_email, v.user_name, v.session_id, v.response, v.valid, v.voted_at "
        "FROM voting_votes v JOIN voting_visibility s ON s.user_email = v.user_email WHERE s.visible = 1 "
        "ORDER BY v.voted_at");
    std::map<std::string, RankedUser> byEmail;
    if (rows) {
      for (const auto& r : rows.Value()) {
        StoredVote v{TextOf(r[0]), TextOf(r[1]), TextOf(r[2]), TextOf(r[3]), TextOf(r[4]), IntOf(r[5]) != 0,
                     IntOf(r[6])};
        RankedUser& row = byEmail[v.email];
        row.email = v.email;
        row.userName = v.userName;
        row.sessionId = v.sessionId;
        row.points += Points(v, counts, dayStart, nowMs);
        row.last = std::max(row.last, v.votedAt);
      }
    }
    auto ranking = std::make_shared<Ranking>();
    for (auto& [email, row] : byEmail) ranking->users.push_back(std::move(row));
    std::stable_sort(ranking->users.begin(), ranking->users.end(), [](const RankedUser& a, const RankedUser& b) {
      if (a.points != b.points) return a.points > b.points;
      return a.last < b.last;
    });
    constexpr size_t kMaxRows = 100;
    if (ranking->users.size() > kMaxRows) ranking->users.resize(kMaxRows);
    ranking->start = IsoTime(seed_.matches.empty() ? nowMs : StartMs(seed_.matches.front(), dayStart));
    ranking->end = IsoTime(nowMs);
    ranking_ = std::move(ranking);
    rankedAt_ = now;
    return ranking_;
  }

  // The ranking as a board document, the caller's row bold.
  std::string Leaderboard(const std::string& callerEmail, const std::string& boardName) {
    const auto ranking = CurrentRanking();
    LeaderboardModel model;
    scores& board = model.scores.emplace_back();
    board.targetName = boardName;
    board.score = ranking->users.empty() ? 0 : ranking->users.front().points;
    board.sessionStart = ranking->start;
    board.sessionEnd = ranking->end;
    for (const RankedUser& row : ranking->users) {
      board.users.push_back({row.userName, row.sessionId, !callerEmail.empty() && row.email == callerEmail,
                             {boardName, row.points, row.sessionId, ranking->start, ranking->end}});
    }
    return Terrace::Json::Write(model);
  }

  // Refuses (403) a request whose ts is far from the clock or whose signature is wrong,
  // and (409) a vote sent again with the same signature.
  bool RequireFreshSignature(const HttpRequest& req, HttpResponse& res, std::string_view fields,
                             const std::string& secret) const {
    return service_.RequireSignature(req, res, fields, secret, NowMs() / 1000);
  }

  // A match or season vote: one counted vote per identity and target; a repeat replaces
  // the earlier choice. The vote (and the consent it carries) is one transaction.
  void Vote(Feed feed, const HttpRequest& req, HttpResponse& res) {
    Prepare();
    const auto body = Terrace::Json::Parse<VoteBody>(req.body);
    if (!body) return Refuse(res, 400, "bad body");
    const VoteUser& u = body->user;
    if (!u.userName || !u.userEmail || !u.sessionId || !u.score.input || !u.score.targetName || !u.score.valid)
      return Refuse(res, 400, "bad body");
    const std::string fields = *u.userName + *u.userEmail + *u.sessionId + *u.score.input + *u.score.targetName;
    const ServiceSecrets& secrets = service_.Config().secrets;
    if (!RequireFreshSignature(req, res, fields, feed == Feed::Matches ? secrets.vote : secrets.seasonVote)) return;
    if (u.userEmail->empty()) return Refuse(res, 400, "no identity");
    if (!FieldFits(*u.userEmail, kMaxEmailBytes) || !NameFits(*u.userName, kMaxNameBytes) ||
        !FieldFits(*u.sessionId, kMaxNameBytes))
      return Refuse(res, 400, "bad field");
    const SeedTarget* target = FindTarget(feed, *u.score.targetName);
    if (!target) return Refuse(res, 404, "no such target");
    if (!IsCandidate(*target, *u.score.input)) return Refuse(res, 400, "no such candidate");
    const double dayStart = DayStartMs();
    const double now = static_cast<double>(NowMs());
    if (now < StartMs(*target, dayStart)) return Refuse(res, 409, "voting has not opened");
    if (now > EndMs(*target, dayStart)) return Refuse(res, 409, "voting is over");
    const long long at = NowMs();
    const long long valid = *u.score.valid ? 1 : 0;
    auto stored = service_.Writes().Write(SqlWrite{
        {"INSERT INTO voting_votes (target_name, user_email, user_name, session_id, response, valid, voted_at) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(target_name, user_email) DO UPDATE SET "
         "user_name = excluded.user_name, session_id = excluded.session_id, response = excluded.response, "
         "valid = excluded.valid, voted_at = excluded.voted_at",
         {*u.score.targetName, *u.userEmail, *u.userName, *u.sessionId, *u.score.input, valid, at}},
        {std::string(kConsentOfVote), {*u.userEmail, valid, at}}});
    if (!stored) return Refuse(res, 500, stored.ErrorText());
    Answer(res, Terrace::Json::Write(StatusBody{}));
  }

  void Visibility(const HttpRequest& req, HttpResponse& res) {
    Prepare();
    const std::string state = req.Param("state");
    const std::string email = req.Param("email");
    if (!RequireFreshSignature(req, res, email + state, service_.Config().secrets.votingRead)) return;
    if (state != "true" && state != "false") return Refuse(res, 400, "state is true or false");
    if (email.empty()) return Refuse(res, 400, "no identity");
    if (!FieldFits(email, kMaxEmailBytes)) return Refuse(res, 400, "bad field");
    auto stored = service_.Writes().Write(
        {{std::string(kConsentOfVote), {email, static_cast<long long>(state == "true"), NowMs()}}});
    if (!stored) return Refuse(res, 500, stored.ErrorText());
    Answer(res, Terrace::Json::Write(StatusBody{}));
  }

  // The match list or season feed in a language, from the document built at most once
  // per the service's document age.
  void AnswerList(Feed feed, const std::string& language, HttpResponse& res) {
    CachedDocument& cached = lists_[feed == Feed::Matches ? 0 : 1][Terrace::Languages::Resolve(language)];
    res.SetHeader("Cache-Control", "no-store");
    res.SetSharedContent(cached.Get(service_.Config().documentMaxAge,
                                    [&] { return Terrace::Json::Write(Document(feed, language)); }),
                         "application/json");
  }

  GameService& service_;
  VotingRoutesOptions options_;
  std::array<std::array<CachedDocument, Terrace::Languages::kCount>, 2> lists_;
  std::mutex rankingMutex_;
  std::shared_ptr<const Ranking> ranking_;
  std::chrono::steady_clock::time_point rankedAt_;
  std::once_flag once_;
  Seed seed_;
  std::map<std::string, const SeedPlayer*> players_;
};

}  // namespace

void EnsureVotingSchema(ServiceDatabase& database) {
  const bool postgres = database.Dialect() == SqlDialect::Postgres;
  // A vote carries the voter's consent of the moment ("valid"): each vote updates the
  // visibility in the same transaction (kConsentOfVote); the consent request sets it too.
  // voting_counts holds the running count per target and response, kept by the database
  // as votes go in or change, in the vote's own transaction.
  std::string sql = postgres ? "BEGIN; SELECT pg_advisory_xact_lock(7215002);" : "BEGIN IMMEDIATE;";
  sql +=
      "CREATE TABLE IF NOT EXISTS voting_votes ("
      " target_name TEXT NOT NULL,"
      " user_email TEXT NOT NULL,"
      " user_name TEXT NOT NULL,"
      " session_id TEXT NOT NULL,"
      " response TEXT NOT NULL,"
      " valid INTEGER NOT NULL,"
      " voted_at BIGINT NOT NULL,"
      " PRIMARY KEY (target_name, user_email));"
      "CREATE INDEX IF NOT EXISTS voting_votes_by_session ON voting_votes(session_id);"
      "CREATE INDEX IF NOT EXISTS voting_votes_by_email ON voting_votes(user_email);"
      "CREATE TABLE IF NOT EXISTS voting_visibility ("
      " user_email TEXT PRIMARY KEY,"
      " visible INTEGER NOT NULL,"
      " updated_at BIGINT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS voting_counts ("
      " target_name TEXT NOT NULL,"
      " response TEXT NOT NULL,"
      " votes BIGINT NOT NULL,"
      " PRIMARY KEY (target_name, response));"
      "INSERT INTO voting_counts SELECT target_name, response, COUNT(*) FROM voting_votes "
      "WHERE NOT EXISTS (SELECT 1 FROM voting_counts) GROUP BY target_name, response;";
  const auto add = [](const std::string& row, const std::string& delta) {
    return "INSERT INTO voting_counts (target_name, response, votes) VALUES (" + row + ".target_name, " + row +
           ".response, " + delta + ") ON CONFLICT (target_name, response) DO UPDATE SET votes = voting_counts.votes + excluded.votes;";
  };
  if (postgres) {
    sql += "CREATE OR REPLACE FUNCTION voting_votes_counts() RETURNS trigger AS $$ BEGIN "
           "IF TG_OP = 'UPDATE' THEN " + add("OLD", "-1") + " END IF; " + add("NEW", "1") +
           " RETURN NEW; END $$ LANGUAGE plpgsql;"
           "CREATE OR REPLACE TRIGGER voting_votes_counts AFTER INSERT OR UPDATE OF response ON voting_votes "
           "FOR EACH ROW EXECUTE FUNCTION voting_votes_counts();";
  } else {
    // Files from before kept the consent in triggers; the vote's own statement does it now.
    sql += "DROP TRIGGER IF EXISTS voting_votes_consent_insert;"
           "DROP TRIGGER IF EXISTS voting_votes_consent_update;"
           "CREATE TRIGGER IF NOT EXISTS voting_votes_count_insert AFTER INSERT ON voting_votes BEGIN " +
           add("NEW", "1") + " END;"
           "CREATE TRIGGER IF NOT EXISTS voting_votes_count_update AFTER UPDATE OF response ON voting_votes BEGIN " +
           add("OLD", "-1") + add("NEW", "1") + " END;";
  }
  sql += "COMMIT;";
  if (auto made = database.Exec(sql); !made) {
    database.Exec("ROLLBACK");
    std::printf("voting: cannot prepare the tables: %s\n", made.ErrorText().c_str());
  }
}

void RegisterVotingRoutes(GameService& service, VotingRoutesOptions options) {
  auto voting = std::make_shared<Voting>(service, std::move(options));
  auto& server = service.Server();
  const auto secret = [&service] { return service.Config().secrets.votingRead; };

  server.Get(std::string(kVotingTargetsPath), [voting](const HttpRequest& req, HttpResponse& res) {
    voting->Prepare();
    voting->AnswerList(Feed::Matches, LanguageOf(req.Header("Accept-Language")), res);
  });
  server.Get(std::string(kSeasonFeedPath), [voting](const HttpRequest& req, HttpResponse& res) {
    voting->Prepare();
    voting->AnswerList(Feed::Season, LanguageOf(req.Header("Accept-Language")), res);
  });
  server.Get(std::string(kVotingScorePath), [voting, secret](const HttpRequest& req, HttpResponse& res) {
    voting->Prepare();
    const std::string email = req.Param("email");
    if (!voting->RequireFreshSignature(req, res, email, secret())) return;
    Answer(res, voting->UserScore(email));
  });
  server.Get(std::string(kVotingHistoryPath), [voting, secret](const HttpRequest& req, HttpResponse& res) {
    voting->Prepare();
    const std::string email = req.Param("email");
    if (!voting->RequireFreshSignature(req, res, email, secret())) return;
    Answer(res, voting->UserHistory(email));
  });
  server.Get(std::string(kVotingPrizesPath), [voting, secret](const HttpRequest& req, HttpResponse& res) {
    voting->Prepare();
    const std::string vaskId = req.Param("vaskId");
    const std::string target = req.Param("target");
    if (!voting->RequireFreshSignature(req, res, vaskId + target, secret())) return;
    Answer(res, voting->Prize(vaskId, target));
  });
  for (const auto& [path, name] : {std::pair{kVotingLeaderboardPath, "motm"}, std::pair{kSoccerLeaderboardPath, "soccerar"}}) {
    server.Get(std::string(path), [voting, board = std::string(name)](const HttpRequest& req, HttpResponse& res) {
      voting->Prepare();
      Answer(res, voting->Leaderboard(req.Param("userEmail"), board));
    });
  }
  server.Post(std::string(kVotingScorePath), [voting](const HttpRequest& req, HttpResponse& res) {
    voting->Vote(Feed::Matches, req, res);
  }, kSignedBodyLimit);
  server.Post(std::string(kSeasonVotePath), [voting](const HttpRequest& req, HttpResponse& res) {
    voting->Vote(Feed::Season, req, res);
  }, kSignedBodyLimit);
  server.Post(std::string(kVisibilityPath), [voting](const HttpRequest& req, HttpResponse& res) {
    voting->Visibility(req, res);
  }, kSignedBodyLimit);
}

}  // namespace Terrace::Service
