#include "apps/service/voting_routes.h"

#include <algorithm>
#include <array>
#include <atomic>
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
#include "apps/service/schema_sql.h"
#include "common/documents/json.h"
#include "common/documents/languages.h"
#include "common/documents/voting/voting_data_model.h"
#include "common/documents/voting/voting_season_seed.h"

namespace Terrace::Service {

namespace {

using namespace MotmSubmodule;

// ---- The seed file ----------------------------------------------------------------

// The records a club folder is also checked against (common/documents/voting).
using VotingSeason::Seed;
using VotingSeason::SeedFan;
using VotingSeason::SeedPlayer;
using VotingSeason::SeedPrize;
using VotingSeason::SeedTarget;
using VotingSeason::SeedText;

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
  // These answers change with each vote and as targets close, so a stored copy would soon be out
  // of date.
  res.SetHeader("Cache-Control", "no-store");
  res.SetContent(std::move(body), "application/json");
}

std::string IsoTime(double ms) {
  // The division drops the milliseconds, so 1999 ms prints as second 1.
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  // gmtime_r fills a local structure, so requests running at the same time do not share a buffer.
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

// One row of voting_votes; VotesWhere and CurrentRanking fill it by position, so the field order
// has to follow their column lists.
struct StoredVote {
  std::string target, email, userName, sessionId, response;
  bool valid = false;
  long long votedAt = 0;
};

// The consent a vote carries, kept in the vote's own transaction: ?1 email, ?2 valid, ?3 when.
constexpr std::string_view kConsentOfVote =
    "INSERT INTO voting_visibility (user_email, visible, updated_at) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(user_email) DO UPDATE SET visible = excluded.visible, updated_at = excluded.updated_at";

// The order key of a voter's write: the voter first, then the target. A write locks the
// voter's consent row and then the vote's row, so batches that hold several writes of one
// voter take those locks in the same order.
std::string VoterKey(const std::string& email, const std::string& target) {
  return "voting\x1f" + email + (target.empty() ? "" : "\x1f" + target);
}

class Voting {
 public:
  Voting(GameService& service, VotingRoutesOptions options) : service_(service), options_(std::move(options)) {
    // A clock given in the options replaces the system clock. It has to return milliseconds since
    // 1970 UTC, since the day start and the signature check are worked out from that unit.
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
    // Whole division cuts the time to midnight UTC: 1700000000000 is day 19675 and a part, which
    // gives 1699920000000.
    return static_cast<double>(NowMs() / kDay * kDay);
  }

  // The seed and the schema, once; the sample fans' votes go in as stored votes.
  void Prepare() {
    std::call_once(once_, [this] {
      prepared_ = true;  // the tables are made by the schema steps at start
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
    // A target is sought only in the feed asked for, so a season target posted to the match route
    // is not found.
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
    // The id has to be on the target's own list and also known in the squad. A listed id without a
    // squad entry still appears in the document but cannot be voted for.
    if (std::find(target.players.begin(), target.players.end(), response) == target.players.end()) return false;
    const auto it = players_.find(response);
    return it != players_.end() && !it->second->name.empty() && it->second->enabled;
  }

  using CountMap = std::map<std::string, std::map<std::string, int>>;

  // Votes per target and response: the seed's earlier votes plus every stored vote (the
  // folded counts and the votes not folded yet), at most once per the document age.
  std::shared_ptr<const CountMap> Counts() {
    return counts_.Get(service_.Config().documentMaxAge, [this] {
      CountMap counts;
      for (const auto* list : {&seed_.matches, &seed_.season})
        for (const SeedTarget& t : *list)
          for (const auto& [response, n] : t.votes) counts[t.targetName][response] += n;
      auto rows = service_.Database().Query(
          "SELECT target_name, response, SUM(votes) FROM (SELECT target_name, response, votes FROM voting_counts "
          "UNION ALL SELECT target_name, response, delta FROM voting_count_deltas) c GROUP BY target_name, response");
      if (rows) {
        for (const auto& r : rows.Value()) counts[TextOf(r[0])][TextOf(r[1])] += static_cast<int>(IntOf(r[2]));
      } else {
        std::printf("voting: cannot read the counts: %s\n", rows.ErrorText().c_str());
      }
      return counts;
    });
  }

  // Moves the votes counted since the last fold into the running counts. One instance at
  // a time (the others wait for it and find little left); only this touches the counts'
  // rows, so votes never wait for each other on them.
  void FoldCounts() {
    if (!prepared_) return;
    const bool postgres = service_.Database().Dialect() == SqlDialect::Postgres;
    const std::string sql =
        postgres ? "BEGIN; SELECT pg_advisory_xact_lock(7215003);"
                   "WITH moved AS (DELETE FROM voting_count_deltas RETURNING target_name, response, delta) "
                   "INSERT INTO voting_counts (target_name, response, votes) SELECT target_name, response, SUM(delta) "
                   "FROM moved GROUP BY target_name, response ORDER BY target_name, response "
                   "ON CONFLICT (target_name, response) DO UPDATE SET votes = voting_counts.votes + excluded.votes;"
                   "COMMIT;"
                 : "BEGIN IMMEDIATE;"
                   "INSERT INTO voting_counts (target_name, response, votes) SELECT target_name, response, SUM(delta) "
                   "FROM voting_count_deltas WHERE true GROUP BY target_name, response "
                   "ON CONFLICT (target_name, response) DO UPDATE SET votes = voting_counts.votes + excluded.votes;"
                   "DELETE FROM voting_count_deltas; COMMIT;";
    if (auto folded = service_.Database().Exec(sql); !folded) {
      service_.Database().Exec("ROLLBACK");
      std::printf("voting: cannot fold the counts: %s\n", folded.ErrorText().c_str());
    }
  }

  double StartMs(const SeedTarget& t, double dayStart) const { return dayStart + t.startHours * 3600.0 * 1000.0; }
  double EndMs(const SeedTarget& t, double dayStart) const { return dayStart + t.endHours * 3600.0 * 1000.0; }

  // The winners of a closed target: the most voted responses (none when nobody voted).
  static std::set<std::string> Winners(const std::map<std::string, int>& counts) {
    // Starting from zero means that a target without votes has no winner. Ties all win: with a at
    // 5, b at 5 and c at 2, both a and b are returned.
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
    const auto held = Counts();
    const CountMap& counts = *held;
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

  // The column name is pasted into the SQL, so it must be a fixed name from the code, as both
  // callers here use; only the value is bound as a parameter. A failed query gives an empty list,
  // the same as no votes.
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
  int Points(const StoredVote& vote, const CountMap& counts, double dayStart, double now) const {
    const SeedTarget* t = FindAnyTarget(vote.target);
    if (!t || now <= EndMs(*t, dayStart)) return 0;
    const auto found = counts.find(vote.target);
    if (found == counts.end()) return 0;
    return Winners(found->second).count(vote.response) ? 1 : 0;
  }

  std::string UserScore(const std::string& email) {
    const double dayStart = DayStartMs(), now = static_cast<double>(NowMs());
    const auto held = Counts();
    const CountMap& counts = *held;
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
    const auto held = Counts();
    const CountMap& counts = *held;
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
    const auto held = Counts();
    const CountMap& counts = *held;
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

  // The users who consented, by points over the closed targets (a vote that picked one
  // of a closed target's winners is a point), the first 100 of them as the database
  // ranks them: the service holds those rows only. Built by one reader at a time, at most
  // once per the service's document age however many ask.
  std::shared_ptr<const Ranking> CurrentRanking() {
    return ranking_.Get(service_.Config().documentMaxAge, [this] { return BuildRanking(); });
  }

  Ranking BuildRanking() {
    constexpr long long kMaxRows = 100;
    const double dayStart = DayStartMs(), nowMs = static_cast<double>(NowMs());
    const auto counts = Counts();
    std::string winning;
    std::vector<SqlValue> params;
    for (const auto* list : {&seed_.matches, &seed_.season}) {
      for (const SeedTarget& t : *list) {
        if (nowMs <= EndMs(t, dayStart)) continue;
        const auto found = counts->find(t.targetName);
        if (found == counts->end()) continue;
        for (const std::string& response : Winners(found->second)) {
          winning += winning.empty() ? "" : " OR ";
          winning += "(v.target_name = ?" + std::to_string(params.size() + 1) + " AND v.response = ?" +
                     std::to_string(params.size() + 2) + ")";
          params.push_back(t.targetName);
          params.push_back(response);
        }
      }
    }
    if (winning.empty()) winning = "1 = 0";
    params.push_back(kMaxRows);
    Ranking ranking;
    auto rows = service_.Database().Query(
        "SELECT v.user_email, SUM(CASE WHEN " + winning + " THEN 1 ELSE 0 END) AS points, MAX(v.voted_at) AS last "
        "FROM voting_votes v JOIN voting_visibility s ON s.user_email = v.user_email WHERE s.visible = 1 "
        "GROUP BY v.user_email ORDER BY points DESC, last, v.user_email LIMIT ?" + std::to_string(params.size()),
        params);
    if (!rows) std::printf("voting: cannot rank the users: %s\n", rows.ErrorText().c_str());
    for (const auto& r : rows ? rows.Value() : std::vector<SqlRow>{}) {
      RankedUser& user = ranking.users.emplace_back();
      user.email = TextOf(r[0]);
      user.points = static_cast<int>(IntOf(r[1]));
      user.last = IntOf(r[2]);
      // The name and session of the user's latest vote.
      auto latest = service_.Database().Query(
          "SELECT user_name, session_id FROM voting_votes WHERE user_email = ?1 ORDER BY voted_at DESC LIMIT 1",
          {user.email});
      if (latest && !latest.Value().empty()) {
        user.userName = TextOf(latest.Value()[0][0]);
        user.sessionId = TextOf(latest.Value()[0][1]);
      }
    }
    ranking.start = IsoTime(seed_.matches.empty() ? nowMs : StartMs(seed_.matches.front(), dayStart));
    ranking.end = IsoTime(nowMs);
    return ranking;
  }

  // The ranking as a board document, the caller's row bold.
  std::string Leaderboard(const std::string& callerEmail, const std::string& boardName) {
    const auto ranking = CurrentRanking();
    LeaderboardModel model;
    scores& board = model.scores.emplace_back();
    board.targetName = boardName;
    // The board's own score is that of its best user, or 0 when nobody is listed.
    board.score = ranking->users.empty() ? 0 : ranking->users.front().points;
    board.sessionStart = ranking->start;
    board.sessionEnd = ranking->end;
    for (const RankedUser& row : ranking->users) {
      // The caller's mark is worked out here and not in the shared ranking, so one ranking serves
      // every caller. An empty caller e-mail marks nobody.
      board.users.push_back({row.userName, row.sessionId, !callerEmail.empty() && row.email == callerEmail,
                             {boardName, row.points, row.sessionId, ranking->start, ranking->end}});
    }
    return Terrace::Json::Write(model);
  }

  // Refuses (403) a request whose ts is far from the clock or whose signature is wrong,
  // and (409) a vote sent again with the same signature.
  bool RequireFreshSignature(const HttpRequest& req, HttpResponse& res, std::string_view fields,
                             const std::string& secret) const {
    // The clock counts milliseconds while ts counts seconds, hence the division. On a refusal the
    // response is already filled in, so callers just return.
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
    // The voter's rows are locked in one order: the consent, then the vote (see VoterKey).
    auto stored = service_.StoreSigned(
        req, res,
        SqlWrite{{std::string(kConsentOfVote), {*u.userEmail, valid, at}},
                 {"INSERT INTO voting_votes (target_name, user_email, user_name, session_id, response, valid, voted_at) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(target_name, user_email) DO UPDATE SET "
                  "user_name = excluded.user_name, session_id = excluded.session_id, response = excluded.response, "
                  "valid = excluded.valid, voted_at = excluded.voted_at",
                  {*u.score.targetName, *u.userEmail, *u.userName, *u.sessionId, *u.score.input, valid, at}}},
        VoterKey(*u.userEmail, *u.score.targetName));
    if (!stored) return;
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
    auto stored = service_.StoreSigned(
        req, res, {{std::string(kConsentOfVote), {email, static_cast<long long>(state == "true"), NowMs()}}},
        VoterKey(email, ""));
    if (!stored) return;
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
  CachedValue<Ranking> ranking_;
  CachedValue<CountMap> counts_;
  std::once_flag once_;
  std::atomic<bool> prepared_{false};
  Seed seed_;
  // Points into seed_.squad, so it holds only as long as that vector is not changed.
  std::map<std::string, const SeedPlayer*> players_;
};

}  // namespace

std::string VotingSchemaSql(SqlDialect dialect) {
  const bool postgres = dialect == SqlDialect::Postgres;
  // A vote carries the voter's consent of the moment ("valid"): each vote updates the
  // visibility in the same transaction (kConsentOfVote); the consent request sets it too.
  // Each new or changed vote adds a row to voting_count_deltas in the vote's own
  // transaction (rows are only ever added there, so votes never wait for each other);
  // the periodic fold moves them into voting_counts, the running count per target and
  // response, and the match list reads the two together.
  std::string sql =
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
      "CREATE TABLE IF NOT EXISTS voting_count_deltas ("
      " target_name TEXT NOT NULL,"
      " response TEXT NOT NULL,"
      " delta BIGINT NOT NULL);"
      "INSERT INTO voting_counts SELECT target_name, response, COUNT(*) FROM voting_votes "
      "WHERE NOT EXISTS (SELECT 1 FROM voting_counts) AND NOT EXISTS (SELECT 1 FROM voting_count_deltas) "
      "GROUP BY target_name, response;";
  const auto add = [](const std::string& row, const std::string& delta) {
    return "INSERT INTO voting_count_deltas (target_name, response, delta) VALUES (" + row + ".target_name, " + row +
           ".response, " + delta + ");";
  };
  if (postgres) {
    sql += "CREATE OR REPLACE FUNCTION voting_votes_counts() RETURNS trigger AS $$ BEGIN "
           "IF TG_OP = 'UPDATE' THEN IF OLD.response IS NOT DISTINCT FROM NEW.response THEN RETURN NEW; END IF; " +
           add("OLD", "-1") + " END IF; " + add("NEW", "1") +
           " RETURN NEW; END $$ LANGUAGE plpgsql;"
           "CREATE OR REPLACE TRIGGER voting_votes_counts AFTER INSERT OR UPDATE OF response ON voting_votes "
           "FOR EACH ROW EXECUTE FUNCTION voting_votes_counts();";
  } else {
    // Files from before kept the consent in triggers, and the counts in place.
    sql += "DROP TRIGGER IF EXISTS voting_votes_consent_insert;"
           "DROP TRIGGER IF EXISTS voting_votes_consent_update;"
           "DROP TRIGGER IF EXISTS voting_votes_count_insert;"
           "DROP TRIGGER IF EXISTS voting_votes_count_update;"
           "CREATE TRIGGER voting_votes_count_insert AFTER INSERT ON voting_votes BEGIN " +
           add("NEW", "1") + " END;"
           "CREATE TRIGGER voting_votes_count_update AFTER UPDATE OF response ON voting_votes "
           "WHEN OLD.response IS NOT NEW.response BEGIN " +
           add("OLD", "-1") + add("NEW", "1") + " END;";
  }
  return sql;
}

void EnsureVotingSchema(ServiceDatabase& database) {
  const bool postgres = database.Dialect() == SqlDialect::Postgres;
  const std::string sql = (postgres ? "BEGIN; SELECT pg_advisory_xact_lock(7215002);" : "BEGIN IMMEDIATE;") +
                          VotingSchemaSql(database.Dialect()) + "COMMIT;";
  if (auto made = database.Exec(sql); !made) {
    database.Exec("ROLLBACK");
    std::printf("voting: cannot prepare the tables: %s\n", made.ErrorText().c_str());
  }
}

void RegisterVotingRoutes(GameService& service, VotingRoutesOptions options) {
  auto voting = std::make_shared<Voting>(service, std::move(options));
  service.AddPeriodicTask([voting] { voting->FoldCounts(); });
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
