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
#include <stdexcept>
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

// The voter's row a vote keeps in its own transaction: the consent it carries, the name
// and session it came with and when it arrived (the ranking's tie-break): ?1 email,
// ?2 valid, ?3 when, ?4 name, ?5 session.
std::string VoterOfVote(bool postgres) {
  return std::string("INSERT INTO voting_visibility (user_email, visible, updated_at, user_name, session_id, last_at, "
                     "points) VALUES (?1, ?2, ?3, ?4, ?5, ?3, 0) ON CONFLICT(user_email) DO UPDATE SET "
                     "visible = excluded.visible, updated_at = excluded.updated_at, user_name = excluded.user_name, "
                     "session_id = excluded.session_id, last_at = ") +
         (postgres ? "GREATEST" : "MAX") + "(voting_visibility.last_at, excluded.last_at)";
}

// The consent alone (a user who never voted has no place in the ranking): ?1 email,
// ?2 visible, ?3 when.
constexpr std::string_view kConsent =
    "INSERT INTO voting_visibility (user_email, visible, updated_at, user_name, session_id, last_at, points) "
    "VALUES (?1, ?2, ?3, '', '', 0, 0) "
    "ON CONFLICT(user_email) DO UPDATE SET visible = excluded.visible, updated_at = excluded.updated_at";

// A closed target is scored (its winners' voters get their point) once it has been closed
// this long: a vote accepted just before the close may still be committing.
constexpr long long kScoringGraceMs = 5000;

// The order key of a voter's write: the voter first, then the target. A write locks the
// voter's consent row and then the vote's row, so batches that hold several writes of one
// voter take those locks in the same order.
std::string VoterKey(const std::string& email, const std::string& target) {
  return "voting\x1f" + email + (target.empty() ? "" : "\x1f" + target);
}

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
      voterOfVote_ = VoterOfVote(service_.Database().Dialect() == SqlDialect::Postgres);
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
            service_.Database().Query(voterOfVote_, {fan.userEmail, static_cast<long long>(fan.share), now,
                                                     fan.userName, fan.sessionId});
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

  using CountMap = std::map<std::string, std::map<std::string, int>>;

  // Votes per target and response: the seed's earlier votes plus every stored vote (the
  // folded counts, a row per target and response, and the votes of the last second not
  // folded yet), at most once per the document age. Throws when the database fails.
  std::shared_ptr<const CountMap> Counts() {
    return counts_.Get(service_.Config().documentMaxAge, [this] {
      CountMap counts;
      for (const auto* list : {&seed_.matches, &seed_.season})
        for (const SeedTarget& t : *list)
          for (const auto& [response, n] : t.votes) counts[t.targetName][response] += n;
      const auto rows = RowsOrThrow(
          service_.Database().Query(
              "SELECT target_name, response, SUM(votes) FROM (SELECT target_name, response, votes FROM voting_counts "
              "UNION ALL SELECT target_name, response, delta FROM voting_count_deltas) c GROUP BY target_name, response"),
          "voting: cannot read the counts");
      for (const auto& r : rows) counts[TextOf(r[0])][TextOf(r[1])] += static_cast<int>(IntOf(r[2]));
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

  // A user's votes; throws when the database fails (the answer is 503, never an empty list).
  std::vector<StoredVote> VotesWhere(const std::string& column, const std::string& value) {
    std::vector<StoredVote> out;
    const auto rows = RowsOrThrow(
        service_.Database().Query(
            "SELECT target_name, user_email, user_name, session_id, response, valid, voted_at FROM voting_votes "
            "WHERE " + column + " = ?1 ORDER BY voted_at, target_name",
            {value}),
        "voting: cannot read a user's votes");
    for (const auto& r : rows)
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
  // of a closed target's winners is a point), the first 100 of them. Each voter's row
  // keeps their points, and an index keeps the rows in rank order: the ranking reads the
  // rows it shows, however many fans voted. Built by one reader at a time, at most once
  // per the service's document age however many ask.
  std::shared_ptr<const Ranking> CurrentRanking() {
    return ranking_.Get(service_.Config().documentMaxAge, [this] { return BuildRanking(); });
  }

  using Pair = std::pair<std::string, std::string>;  // a target and one of its winners

  // Brings the voters' points in line with the winners of the targets closed now: a
  // winner not scored yet gives its voters a point, a scored one that is no longer a
  // winner takes it back. Each is one transaction that records the pair in
  // voting_scored, so that of several instances scoring at once only one adds the
  // points. The voters' rows are locked in the order of their e-mails, the order votes
  // lock them in.
  void ScoreClosedTargets(const CountMap& counts, double dayStart, double nowMs) {
    std::set<Pair> wanted;
    for (const auto* list : {&seed_.matches, &seed_.season}) {
      for (const SeedTarget& t : *list) {
        if (nowMs <= EndMs(t, dayStart) + kScoringGraceMs) continue;
        const auto found = counts.find(t.targetName);
        if (found == counts.end()) continue;
        for (const std::string& response : Winners(found->second)) wanted.emplace(t.targetName, response);
      }
    }
    {
      std::lock_guard lock(scoredMutex_);
      if (scoredKnown_ && wanted == scored_) return;
    }
    ServiceDatabase& db = service_.Database();
    const auto rows = RowsOrThrow(db.Query("SELECT target_name, response FROM voting_scored"),
                                  "voting: cannot read the scored targets");
    std::set<Pair> stored;
    for (const auto& r : rows) stored.emplace(TextOf(r[0]), TextOf(r[1]));
    const bool postgres = db.Dialect() == SqlDialect::Postgres;
    const std::string voters = "user_email IN (SELECT user_email FROM voting_votes WHERE target_name = ?1 AND "
                               "response = ?2)";
    const auto change = [&](const Pair& pair, bool add) {
      SqlWrite write;
      const std::vector<SqlValue> params{pair.first, pair.second};
      const std::string sign = add ? "+" : "-";
      if (postgres) {
        write.push_back(
            {std::string("WITH changed AS (") +
                 (add ? "INSERT INTO voting_scored (target_name, response) VALUES (?1, ?2) ON CONFLICT DO NOTHING "
                        "RETURNING 1"
                      : "DELETE FROM voting_scored WHERE target_name = ?1 AND response = ?2 RETURNING 1") +
                 "), voters AS (SELECT user_email FROM voting_visibility WHERE EXISTS (SELECT 1 FROM changed) AND " +
                 voters + " ORDER BY user_email COLLATE \"C\" FOR UPDATE) "
                 "UPDATE voting_visibility SET points = voting_visibility.points " + sign +
                 " 1 FROM voters WHERE voting_visibility.user_email = voters.user_email",
             params});
      } else {
        // An SQLite batch holds the file's write lock from its start: nobody scores between.
        write.push_back({"UPDATE voting_visibility SET points = points " + sign + " 1 WHERE " +
                             (add ? "NOT " : "") +
                             "EXISTS (SELECT 1 FROM voting_scored WHERE target_name = ?1 AND response = ?2) AND " +
                             voters,
                         params});
        write.push_back({add ? "INSERT OR IGNORE INTO voting_scored (target_name, response) VALUES (?1, ?2)"
                             : "DELETE FROM voting_scored WHERE target_name = ?1 AND response = ?2",
                         params});
      }
      auto done = db.RunBatch({write});
      if (!done.front()) throw std::runtime_error("voting: cannot score a closed target: " + done.front().ErrorText());
    };
    for (const Pair& pair : stored)
      if (!wanted.count(pair)) change(pair, false);
    for (const Pair& pair : wanted)
      if (!stored.count(pair)) change(pair, true);
    std::lock_guard lock(scoredMutex_);
    scored_ = std::move(wanted);
    scoredKnown_ = true;
  }

  Ranking BuildRanking() {
    constexpr long long kMaxRows = 100;
    const double dayStart = DayStartMs(), nowMs = static_cast<double>(NowMs());
    ScoreClosedTargets(*Counts(), dayStart, nowMs);
    Ranking ranking;
    const auto rows = RowsOrThrow(
        service_.Database().Query("SELECT user_email, user_name, session_id, points, last_at FROM voting_visibility "
                                  "WHERE visible = 1 AND last_at > 0 ORDER BY points DESC, last_at, user_email "
                                  "LIMIT ?1",
                                  {kMaxRows}),
        "voting: cannot rank the users");
    for (const auto& r : rows) {
      RankedUser& user = ranking.users.emplace_back();
      user.email = TextOf(r[0]);
      user.userName = TextOf(r[1]);
      user.sessionId = TextOf(r[2]);
      user.points = static_cast<int>(IntOf(r[3]));
      user.last = IntOf(r[4]);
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
    // The voter's rows are locked in one order: the consent, then the vote (see VoterKey).
    auto stored = service_.StoreSigned(
        req, res,
        SqlWrite{{voterOfVote_, {*u.userEmail, valid, at, *u.userName, *u.sessionId}},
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
        req, res, {{std::string(kConsent), {email, static_cast<long long>(state == "true"), NowMs()}}},
        VoterKey(email, ""));
    if (!stored) return;
    Answer(res, Terrace::Json::Write(StatusBody{}));
  }

  // The match list or season feed in a language when it is at hand (the I/O thread's
  // answer); false when it must be built first.
  bool AnswerHeldList(Feed feed, const std::string& language, HttpResponse& res) {
    if (!prepared_) return false;
    auto held = lists_[feed == Feed::Matches ? 0 : 1][Terrace::Languages::Resolve(language)].Ready(
        service_.Config().documentMaxAge);
    if (!held) return false;
    res.SetHeader("Cache-Control", "no-store");
    res.SetSharedContent(std::move(held), "application/json");
    return true;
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
  std::mutex scoredMutex_;
  std::set<Pair> scored_;  // the winners this instance found scored last
  bool scoredKnown_ = false;
  std::string voterOfVote_;
  std::once_flag once_;
  std::atomic<bool> prepared_{false};
  Seed seed_;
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
      " updated_at BIGINT NOT NULL);";
  // The voters' rows of the release before kept the consent alone; a new table starts the
  // same. Both get the voter's name, session, last vote and points (filled from the votes
  // once; the points come with the next ranking).
  {
    const std::string add = postgres ? "ALTER TABLE voting_visibility ADD COLUMN IF NOT EXISTS "
                                     : "ALTER TABLE voting_visibility ADD COLUMN ";
    sql += add + "user_name TEXT NOT NULL DEFAULT '';" + add + "session_id TEXT NOT NULL DEFAULT '';" + add +
           "last_at BIGINT NOT NULL DEFAULT 0;" + add + "points BIGINT NOT NULL DEFAULT 0;"
           "UPDATE voting_visibility SET "
           "user_name = (SELECT user_name FROM voting_votes v WHERE v.user_email = voting_visibility.user_email "
           "ORDER BY voted_at DESC LIMIT 1), "
           "session_id = (SELECT session_id FROM voting_votes v WHERE v.user_email = voting_visibility.user_email "
           "ORDER BY voted_at DESC LIMIT 1), "
           "last_at = (SELECT MAX(voted_at) FROM voting_votes v WHERE v.user_email = voting_visibility.user_email) "
           "WHERE EXISTS (SELECT 1 FROM voting_votes v WHERE v.user_email = voting_visibility.user_email);";
  }
  // The ranking in rank order, of the voters who consented; the winners whose voters have
  // their points.
  sql +=
      "CREATE INDEX IF NOT EXISTS voting_visibility_by_rank ON voting_visibility(points DESC, last_at, user_email) "
      "WHERE visible = 1 AND last_at > 0;"
      "CREATE TABLE IF NOT EXISTS voting_scored ("
      " target_name TEXT NOT NULL,"
      " response TEXT NOT NULL,"
      " PRIMARY KEY (target_name, response));"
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

  for (const auto& [path, feed] : {std::pair{kVotingTargetsPath, Feed::Matches}, std::pair{kSeasonFeedPath, Feed::Season}}) {
    server.Get(
        std::string(path),
        [voting, feed = feed](const HttpRequest& req, HttpResponse& res) {
          voting->Prepare();
          voting->AnswerList(feed, LanguageOf(req.Header("Accept-Language")), res);
        },
        [voting, feed = feed](const HttpRequest& req, HttpResponse& res) {
          return voting->AnswerHeldList(feed, LanguageOf(req.Header("Accept-Language")), res);
        });
  }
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
