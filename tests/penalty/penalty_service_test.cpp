// Score submissions and the leaderboard against terrace-service: every goal is a signed
// request the service accepts and stores with the game's session, non-ASCII names are
// signed as "?" and stored in UTF-8, a wrong signature or a missing ticket is refused,
// an empty first name sends nothing; the leaderboard all time and this month, best
// first, shown in the panel's rows.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "engine/ui/recycling_list.h"
#include "engine/ui/text.h"
#include "penalty/leaderboard.h"
#include "penalty/panels.h"
#include "penalty/score_system.h"
#include "tests/penalty/penalty_fixture.h"

using namespace Terrace;
using namespace Penalty;
using Terrace::Testing::PenaltySceneTest;

using PenaltySubmission = PenaltySceneTest;

TEST_F(PenaltySubmission, FiveGoalsAreFiveAcceptedSubmissionsWithOneSessionPerGame) {
  BootToMenu();
  StartGame();
  // Kept in a copy, because RestartGame below gives the game a new session ID and the stored rows
  // must be compared with the old one.
  const std::string firstGame = GameLogic::share()->GetSessionID();
  // Each goal's request is signed with the second it is sent in; the service takes a
  // signature once, so the shots here are a wall-clock second apart, as in a real game.
  for (int i = 0; i < 5; ++i) {
    // The loop ends within about 20 ms of the clock's next second, so a shot waits a second at the
    // longest and the whole game about five.
    const std::time_t second = std::time(nullptr);
    while (std::time(nullptr) == second) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Shot(true);
  }
  // The count must be met exactly: a goal submitted twice would carry it past five and could leave
  // the wait unmet.
  ASSERT_TRUE(StepUntil([&] { return StoredGoals().size() == 5; }));
  for (const auto& goal : StoredGoals()) {
    EXPECT_EQ(goal.session, firstGame);
    // A row holds the one goal it was sent for, not the running total, so the fifth row also says
    // 1.
    EXPECT_EQ(goal.score, 1);
    EXPECT_EQ(goal.userName, "A García");
    EXPECT_EQ(goal.email, "ana@example.com");
  }
  // Each finished request logs its (empty) error text.
  ASSERT_TRUE(StepUntil([&] { return t->log().Count("") >= 5; }));
  EXPECT_TRUE(t->log().ContainsSubstring("{\"user\": {\"userName\":\"A García\""));

  Penalty::UIManager::share()->RestartGame();
  t->RunFrames(2);
  const std::string secondGame = GameLogic::share()->GetSessionID();
  EXPECT_NE(secondGame, firstGame);
  Shot(true);
  ASSERT_TRUE(StepUntil([&] { return StoredGoals().size() == 6; }));
  // Reading the newest goal with back() relies on StoredGoals listing the rows in the order they
  // were stored.
  EXPECT_EQ(StoredGoals().back().session, secondGame);
}

TEST_F(PenaltySubmission, ANonAsciiLastNameIsSignedWithQuestionMarksAndStoredInUtf8) {
  SetProfile("Íñigo", "Núñez", "inigo@example.com", "ticket-inigo");
  BootToMenu();
  StartGame();
  Shot(true);
  ASSERT_TRUE(StepUntil([&] { return StoredGoals().size() == 1; }));
  // The first name is cut to its first character, not its first byte: "Íñigo" gives "Í", which
  // takes two bytes in UTF-8, and the last name follows whole.
  EXPECT_EQ(StoredGoals()[0].userName, "Í Núñez");
}

TEST_F(PenaltySubmission, AWrongSignatureIsRefusedAndNothingIsStored) {
  // The game is booted with a secret that differs from the service's, so its signatures cannot
  // match. Boot is called directly here, hence the separate wait for the menu before the game
  // starts.
  Boot("WrongPenaltySecret0000000000000000000000");
  ASSERT_TRUE(StepUntil([&] { return MenuShown(); }));
  StartGame();
  Shot(true);
  // The refusal has to arrive before the table is checked; until then it would be empty whatever
  // the service decided.
  ASSERT_TRUE(StepUntil([&] { return t->log().Contains("HTTP/1.1 403 Forbidden"); }));
  EXPECT_TRUE(StoredGoals().empty());
  // The point still counts locally.
  EXPECT_EQ(ScoreSystem::share()->UserScore(), 1);
}

// Talks to the service directly, without booting the game. One signed query serves all four
// requests, and since a signature is accepted once, the valid request must come last: its 200 also
// shows that the three refusals did not use the signature up.
TEST_F(PenaltySubmission, TheServiceWantsTheTicketAndAWellFormedBody) {
  const auto s = BuildScoreSubmission("Ana", "García", "ana@example.com", "s-1", 1, "marisma_penaltis_2024",
                                      Testing::kTestPenaltySecret, "", UnixSecondsNow());
  httplib::Client client("127.0.0.1", service->Port());
  const std::string query = s.url;  // "?ts=...&sign=..."
  auto noTicket = client.Post("/penalty/score" + query, s.body, "application/json");
  ASSERT_TRUE(noTicket);
  EXPECT_EQ(noTicket->status, 401);
  httplib::Headers headers{{"X-Quillon-Ticket", "t"}};
  auto garbled = client.Post("/penalty/score" + query, headers, "{\"user\": 3}", "application/json");
  ASSERT_TRUE(garbled);
  EXPECT_EQ(garbled->status, 400);
  // Only the score differs from the signed body, 9 in place of 1, so the 403 shows that the
  // signature covers the score.
  auto tampered = client.Post("/penalty/score" + query, headers, ScoreBody(s.userName, "ana@example.com", "s-1", "9",
                                                                             "marisma_penaltis_2024"),
                              "application/json");
  ASSERT_TRUE(tampered);
  EXPECT_EQ(tampered->status, 403);
  auto good = client.Post("/penalty/score" + query, headers, s.body, "application/json");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  EXPECT_EQ(StoredGoals().size(), 1u);
}

TEST_F(PenaltySubmission, AnEmptyFirstNameSendsNothingButTheGameGoesOn) {
  // A first name of nothing but spaces counts as empty.
  SetProfile("   ", "García", "ana@example.com", "t");
  BootToMenu();
  StartGame();
  Shot(true, Area::CornerLeft);
  // There is no event to wait for when nothing is sent, so the game simply runs for a second in
  // which a stray request could show itself. The log is checked as well as the table, to catch one
  // that was sent but not stored.
  t->RunSeconds(1);
  EXPECT_EQ(ScoreSystem::share()->UserScore(), 1);
  EXPECT_EQ(ScoreSystem::share()->UserLives(), 1);
  EXPECT_FALSE(t->log().ContainsSubstring("{\"user\":"));
  EXPECT_TRUE(StoredGoals().empty());
}

namespace {

// Goals written straight into the service's table, `monthsAgo` calendar months back.
void StoreGoals(Service::ServiceDatabase& db, const std::string& user, const std::string& email,
                const std::string& session, int goals, int monthsAgo) {
  // The tests store goals before they send the service any request, so the table is made sure of
  // here.
  Service::EnsurePenaltySchema(db);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  // The 15th exists in every month. From 31 May, one month back would be 31 April, which timegm
  // turns into 1 May, the wrong month. A negative month is fine: January less two is -2, which
  // timegm reads as November of the year before.
  tm.tm_mday = 15;
  tm.tm_mon -= monthsAgo;
  // Goals of this month take the present time, since the 15th may still lie ahead.
  const long long at = monthsAgo == 0 ? static_cast<long long>(now) : static_cast<long long>(timegm(&tm));
  for (int i = 0; i < goals; ++i) {
    auto r = db.Query(
        "INSERT INTO penalty_goals (target_name, user_name, user_email, session_id, score, ticket, created_at) "
        "VALUES ('marisma_penaltis_2024', ?1, ?2, ?3, 1, 't', ?4)",
        {user, email, session, at + i});
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_TRUE(r) << r.ErrorText();
  }
}

// Reads the first target only, keeping the service's order; a reply without targets gives an empty
// ranking.
std::vector<std::pair<std::string, int>> Ranking(const LeaderBoardData& data) {
  std::vector<std::pair<std::string, int>> out;
  if (!data.scores.empty())
    for (const auto& u : data.scores[0].users) out.emplace_back(u.userName, u.score.score);
  return out;
}

}  // namespace

using PenaltyLeaderboardService = PenaltySceneTest;

// Ana's two sessions hold 3 and 1 goals, and she ranks with her best session, 3, not with the sum
// of 4. Luis's 5 goals are two months old, so he leads the all-time list and is absent from the
// monthly one.
TEST_F(PenaltyLeaderboardService, AllTimeAndThisMonthBestFirst) {
  StoreGoals(service->Database(), "A García", "ana@example.com", "ana-1", 3, 0);
  StoreGoals(service->Database(), "A García", "ana@example.com", "ana-2", 1, 0);
  StoreGoals(service->Database(), "L Ortega Ruiz", "luis@example.com", "luis-1", 5, 2);
  StoreGoals(service->Database(), "M Sanz", "marta@example.com", "marta-1", 2, 0);
  httplib::Client client("127.0.0.1", service->Port());
  auto all = client.Get("/penalty/leaderboard");
  auto month = client.Get("/penalty/leaderboard_monthly");
  // This checks only that both requests got a reply; a bad status would show up in the parsing or
  // the rankings.
  ASSERT_TRUE(all && month);
  auto allData = Json::Parse<LeaderBoardData>(all->body);
  auto monthData = Json::Parse<LeaderBoardData>(month->body);
  ASSERT_TRUE(allData && monthData) << all->body;
  using Row = std::pair<std::string, int>;
  EXPECT_EQ(Ranking(*allData), (std::vector<Row>{{"L Ortega Ruiz", 5}, {"A García", 3}, {"M Sanz", 2}}));
  EXPECT_EQ(Ranking(*monthData), (std::vector<Row>{{"A García", 3}, {"M Sanz", 2}}));
  EXPECT_EQ(allData->scores[0].targetName, "marisma_penaltis_2024");
  EXPECT_EQ(allData->scores[0].users[1].sessionId, "ana-1");

  // The panel: rank, at most two words of the name, and the score, for both tabs.
  BootToMenu();
  ChangePanelButton::PanelChange().Raise(PanelType::LeaderBoards);
  auto* list = Object("LeaderboardList")->GetComponent<RecyclingList>();
  // The score's text is a child of the name's text, which is itself the row's first child. A row
  // that is not there gives a marker string, so the comparison fails readably instead of following
  // a null pointer.
  auto rowText = [&](int index, bool score) -> std::string {
    GameObject* row = list->RowFor(index);
    if (!row) return "<no row>";
    Transform& name = row->transform().GetChild(0);
    Transform& target = score ? name.GetChild(0) : name;
    return target.gameObject().GetComponent<Text>()->text;
  };
  ASSERT_TRUE(StepUntil([&] { return list->RowCount() == 3 && list->RowFor(0); }));
  t->RunFrames(1);
  // The rank is the row's index plus one, and "L Ortega Ruiz" loses its third word.
  EXPECT_EQ(rowText(0, false), "1. L Ortega");
  EXPECT_EQ(rowText(0, true), "5");
  EXPECT_EQ(rowText(2, false), "3. M Sanz");
  EXPECT_FALSE(Active("LoadingTextObject"));

  auto* controller = Object("leaderboard")->GetComponent<UIScrollController>();
  controller->DownloadMonthlyLeaderBoard();
  EXPECT_EQ(list->RowCount(), 0);  // cleared before the new data arrives
  // The list was just seen empty, so two rows can only be the monthly reply.
  ASSERT_TRUE(StepUntil([&] { return list->RowCount() == 2 && list->RowFor(0); }));
  t->RunFrames(1);
  EXPECT_EQ(rowText(0, false), "1. A García");
  EXPECT_TRUE(t->log().ContainsSubstring("\"users\":[{\"userName\":\"A García\""));
}

// With no goals stored the list still has one row, so a row count of 1 does not by itself mean one
// player. The message stands in the name's text, without a rank.
TEST_F(PenaltyLeaderboardService, AnEmptyListShowsOneRowSayingSo) {
  BootToMenu();
  ChangePanelButton::PanelChange().Raise(PanelType::LeaderBoards);
  auto* list = Object("LeaderboardList")->GetComponent<RecyclingList>();
  ASSERT_TRUE(StepUntil([&] { return list->RowCount() == 1 && list->RowFor(0); }));
  t->RunFrames(1);
  EXPECT_EQ(list->RowFor(0)->transform().GetChild(0).gameObject().GetComponent<Text>()->text, "No data available !");
}
