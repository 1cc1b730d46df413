// The season vote as the season scene builds it, headless against terrace-service on
// loopback: the first layout of the cards (eleven players put model 4 on the last slot),
// one-index recycling both ways, the vote tapped through the frame, signed with the season
// secret, stored and counted by the service, the "pots" marker at the next start, no
// request without an identity, a feed without the season target, and the sponsor control.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "apps/service/game_service.h"
#include "apps/service/voting_routes.h"
#include "engine/anim/tweens.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/image_codec.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "platform/browser.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "tests/support/sample_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_player.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/scene/voting_scene.h"
#include "voting/screens/canvas_controller_pots.h"
#include "voting/screens/card_wheels.h"
#include "voting/screens/player_cards.h"
#include "voting/screens/voting_screen_pots.h"

namespace {

using namespace Terrace;
using namespace MotmSubmodule;
using Testing::SourceFile;
using Testing::TinyPng;

constexpr const char* kReadSecret = "ReadSecretReadSecretReadSecretReadSecret";
constexpr const char* kVoteSecret = "VoteSecretVoteSecretVoteSecretVoteSecret";
constexpr const char* kSeasonSecret = "SeasonSecretSeasonSecretSeasonSecret0000";

// The season seed: a squad of 30 (player 5 injured, which the season still offers), the
// season targets as given. A player id outside the squad is a response without a player.
struct SeasonTarget {
  std::string targetName = "POTS";
  std::string gameId = kPlayerOfTheSeason;
  std::vector<std::string> players;
};

std::string Seed(const std::vector<SeasonTarget>& season) {
  std::string squad;
  for (int i = 1; i <= 30; ++i) {
    const std::string id = std::to_string(i);
    if (!squad.empty()) squad += ",";
    squad += R"({"id": ")" + id + R"(", "name": "Player )" + id + R"(", "number": ")" + id +
             R"(", "position": "FW", "enabled": )" + (i == 5 ? "false" : "true") + "}";
  }
  std::string targets;
  for (const SeasonTarget& t : season) {
    std::string players, votes;
    for (size_t i = 0; i < t.players.size(); ++i) {
      players += (i ? ",\"" : "\"") + t.players[i] + "\"";
      // Seed votes: player k has k votes.
      votes += (i ? ",\"" : "\"") + t.players[i] + "\": " + std::to_string(i + 1);
    }
    if (!targets.empty()) targets += ",";
    targets += R"({"targetName": ")" + t.targetName + R"(", "gameId": ")" + t.gameId +
               R"(", "startHours": -100, "endHours": 100, "players": [)" + players + "], \"votes\": {" + votes + "}}";
  }
  return R"({"squad": [)" + squad + R"(], "matches": [], "season": [)" + targets + "]}";
}

std::vector<std::string> Ids(int from, int to) {
  std::vector<std::string> ids;
  for (int i = from; i <= to; ++i) ids.push_back(std::to_string(i));
  return ids;
}

class VotingSeason : public testing::Test {
 protected:
  Testing::TempDir content{"terrace-voting-season"};
  Testing::TempDir data{"terrace-voting-season-data"};
  std::unique_ptr<Service::GameService> service;
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
  std::unique_ptr<Testing::TestPlayer> t;
  std::mutex mutex;
  int seasonVotePosts = 0;

  void TearDown() override { Stop(); }

  void Serve(const std::vector<SeasonTarget>& season) {
    const std::string document = SourceFile("content/documents/kzq/shared/Unity/Motm/config.json");
    ASSERT_FALSE(document.empty());
    Testing::ServeDocumentWithPictures(content, "kzq/shared/Unity/Motm/config.json", document);
    for (const char* p : {"ud/shared/trn/unity_sponsor_PoTS.png", "ud/shared/trn/unity_instructions_PoTS.png"})
      content.WriteFile(p, TinyPng());
    content.WriteFile("service/voting_season.json", Seed(season));
    Service::ServiceConfig config;
    config.contentRoot = content.Path().string();
    config.logRequests = false;
    config.documentMaxAge = std::chrono::milliseconds(0);  // a vote counts in the next feed
    config.secrets.votingRead = kReadSecret;
    config.secrets.vote = kVoteSecret;
    config.secrets.seasonVote = kSeasonSecret;
    service = std::make_unique<Service::GameService>(config);
    Service::RegisterVotingRoutes(*service);
    service->Server().SetObserver([this](const Service::HttpRequest& req) {
      std::lock_guard lock(mutex);
      if (req.method == "POST" && req.path == std::string(Service::kSeasonVotePath)) ++seasonVotePosts;
    });
    ASSERT_TRUE(service->Start().Ok());
  }

  void Stop() {
    t.reset();
    service.reset();
  }

  void Boot() {
    t = std::make_unique<Testing::TestPlayer>(1.0 / 30);
    Player& p = t->player();
    p.screen().width = 1080;
    p.screen().height = 1920;
    p.services().Provide<PreferenceStore>(prefs);
    p.services().Provide<BrowserService>(browser);
    p.services().Provide<SaveFileStore>(std::make_shared<FileSaveFileStore>(data.Path().string()));
    auto settings = std::make_shared<Settings>();
    settings->contentHost = service->Url();
    settings->gameService = service->Url();
    settings->secretVotingRead = kReadSecret;
    settings->secretVote = kVoteSecret;  // the match vote's secret: the season route refuses it
    settings->secretSeasonVote = kSeasonSecret;
    p.services().Provide<Settings>(settings);
    InstallHttpClient(p, CurlHttpClient::Create().Value());
    InstallTweens(p);  // as the player app does
    p.scenes().Register(Build::kVotingSeason, "VotingSeason", BuildVotingSeasonScene);
    t->Boot(Build::kVotingSeason);
  }

  bool StepUntil(const std::function<bool()>& condition) { return t->StepUntil(condition, 30); }
  int Posts() {
    std::lock_guard lock(mutex);
    return seasonVotePosts;
  }
  CanvasControllerPots& Controller() { return *t->player().FindObjectsOfType<CanvasControllerPots>().front(); }
  VotingScreenPots& Screen() { return *Controller().votingScreen.Get(); }
  float Alpha(const char* object) {
    GameObject* g = t->player().Find(object, IncludeInactive::Yes);
    CanvasGroup* group = g ? g->GetComponent<CanvasGroup>() : nullptr;
    return group ? group->alpha : -1;
  }
  void Tap(const char* name) {
    auto at = LocateUiObject(t->player(), name);
    ASSERT_TRUE(at) << name;
    t->Tap(*at);
  }
  // Exact log lines of this run.
  int Logged(const std::string& line) { return static_cast<int>(t->log().Count(line)); }
  // The fills so far: each logs the voted state.
  int Fills() { return Logged("True") + Logged("False"); }
  // Boot, the instructions left, the voting screen up and filled.
  void OpenVoting() {
    Boot();
    ASSERT_TRUE(StepUntil([&] { return Alpha("loading") == 0 && Alpha("instructionScreen") == 1; }));
    Tap("exitInstructionButton");
    ASSERT_TRUE(StepUntil([&] { return Alpha("votingScreen") == 1 && !Screen().PlayerCardData.empty(); }));
  }
  // The response id each card slot shows, "" for a card without a model.
  std::vector<std::string> Slots() {
    std::vector<std::string> out;
    for (const auto& weak : Screen().CarouselCards) {
      const PlayerCarouselCardView* card = weak.Get();
      out.push_back(card && card->CurrentDataModel ? card->CurrentDataModel->ResponseID : std::string());
    }
    return out;
  }
  std::vector<std::string> Models(const std::vector<int>& indices) {
    std::vector<std::string> out;
    for (int i : indices) out.push_back(Screen().PlayerCardData.at(static_cast<size_t>(i)).ResponseID);
    return out;
  }
  // The season target's votes for a response in the screen's last document.
  int VotesFor(const std::string& response) {
    const targets* target = Screen().CurrentTarget();
    if (!target) return -1;
    for (const responses& r : target->responses)
      if (r.response == response) return r.votes;
    return -1;
  }
  // Confirms a vote for the card in the frame through the frame's controls.
  std::string VoteForTheCardInTheFrame() {
    PlayerHighlightCard& frame = *PlayerHighlightCard::Instance();
    EXPECT_TRUE(StepUntil([&] { return !frame.potentialResponse.empty(); }));
    const std::string choice = frame.potentialResponse;
    Tap("voteButton");
    t->RunSeconds(0.4);
    EXPECT_FLOAT_EQ(Alpha("confirmationWindow"), 1);
    Tap("confirmVoteButton");
    return choice;
  }
};

TEST_F(VotingSeason, TheFirstLayoutRunsTheModelsRoundTheSlotsAndElevenPlayersPutModelFourLast) {
  struct Case {
    const char* what;
    std::vector<std::string> players;
    int badFields;
    std::vector<int> slots;  // the model index on each of the twelve slots
  };
  std::vector<std::string> elevenAndAStranger = Ids(1, 11);
  elevenAndAStranger.insert(elevenAndAStranger.begin() + 3, "99");  // no such player: no card
  const Case cases[] = {
      {"eleven valid players (one injured, one unknown id)", elevenAndAStranger, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 4}},
      {"twelve", Ids(1, 12), 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"twenty", Ids(1, 20), 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"five", Ids(1, 5), 0, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Serve({{.players = c.players}});
    OpenVoting();
    const int valid = static_cast<int>(c.players.size()) - c.badFields;
    EXPECT_EQ(Screen().badFields, c.badFields);
    ASSERT_EQ(static_cast<int>(Screen().PlayerCardData.size()), valid);
    EXPECT_EQ(Slots(), Models(c.slots));
    Stop();
  }
}

TEST_F(VotingSeason, RecyclingStepsOneIndexEitherWayAndWrapsAtBothEnds) {
  Serve({{.players = Ids(1, 13)}});
  OpenVoting();
  ASSERT_EQ(Screen().PlayerCardData.size(), 13u);
  EXPECT_EQ(Screen().currentIndex, 6);  // as the screen was shown
  Carousel& wheel = *Carousel::Instance();
  PlayerCarouselCardView& card = *Screen().CarouselCards.front().Get();
  struct Step {
    bool clockwise;
    int index;
  };
  // Up to 12 and round to 0 the one way; back down past 0 to 12 the other.
  std::vector<Step> steps;
  for (int i = 7; i <= 12; ++i) steps.push_back({false, i});
  steps.push_back({false, 0});
  steps.push_back({false, 1});
  steps.push_back({true, 0});
  steps.push_back({true, 12});
  steps.push_back({true, 11});
  for (const Step& s : steps) {
    SCOPED_TRACE(s.index);
    wheel.SpinningClockwise = s.clockwise;
    Screen().loadPlayerCarouselCardDataTrigger->LoadDataTrigger.Raise(card);
    EXPECT_EQ(Screen().currentIndex, s.index);
    ASSERT_TRUE(card.CurrentDataModel);
    EXPECT_EQ(card.CurrentDataModel->ResponseID, Screen().PlayerCardData[static_cast<size_t>(s.index)].ResponseID);
    EXPECT_EQ(card.cardIndex, s.index);
  }
  // The next feed re-hands each card the model it shows, by name, and keeps the index.
  const std::string shown = card.CurrentDataModel->ResponseID;
  const int fills = Fills();
  ASSERT_TRUE(StepUntil([&] { return Fills() > fills; }));
  ASSERT_TRUE(card.CurrentDataModel);
  EXPECT_EQ(card.CurrentDataModel->ResponseID, shown);
  EXPECT_EQ(Screen().currentIndex, 11);
}

TEST_F(VotingSeason, AVoteIsSignedWithTheSeasonSecretStoredByTheServiceAndCounted) {
  Serve({{.players = Ids(1, 14)}});
  OpenVoting();
  EXPECT_EQ(Logged("True"), 0);
  EXPECT_GT(Logged("False"), 0);
  const std::string choice = VoteForTheCardInTheFrame();
  const int seedVotes = std::stoi(choice);  // player k has k votes in the seed
  // The marker is down before the service answers; the snackbar comes in.
  EXPECT_EQ(PrefKeys::pots.Read(*prefs), choice);
  EXPECT_EQ(PlayerHighlightCard::Instance()->userVote, choice);
  t->RunSeconds(0.3);
  EXPECT_FLOAT_EQ(Alpha("snackbar"), 1);

  ASSERT_TRUE(StepUntil([&] { return Logged("Request Complete") == 1; })) << "the vote was not accepted";
  EXPECT_EQ(prefs->GetInt(kPlayerOfTheSeason, -1), 0);
  auto rows = service->Database().Query("SELECT user_email, response, valid FROM voting_votes WHERE target_name = ?1",
                                        {std::string("POTS")});
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows.Value().size(), 1u);
  EXPECT_EQ(std::get<std::string>(rows.Value()[0][0]), DataDispatcher::Instance()->Email);
  EXPECT_EQ(std::get<std::string>(rows.Value()[0][1]), choice);
  EXPECT_EQ(std::get<long long>(rows.Value()[0][2]), 0);  // share_data absent: not valid

  // The next feeds count the vote and the cards show floored percentages of it.
  ASSERT_TRUE(StepUntil([&] { return VotesFor(choice) == seedVotes + 1 && Screen().totalVotes == 14 * 15 / 2 + 1; }));
  ASSERT_TRUE(StepUntil([&] { return Screen().PlayerCardData.front().VoteScore != "0"; }));
  EXPECT_TRUE(Screen().alreadyVoted);
  EXPECT_TRUE(PlayerHighlightCard::Instance()->alreadyVoted);
  const int total = 14 * 15 / 2 + 1;
  for (const PlayerCarouselCardModel& m : Screen().PlayerCardData) {
    SCOPED_TRACE(m.ResponseID);
    const int votes = std::stoi(m.ResponseID) + (m.ResponseID == choice ? 1 : 0);
    EXPECT_EQ(m.VoteScore, std::to_string(votes * 100 / total));
    EXPECT_TRUE(m.alreadyVoted);
  }
  EXPECT_EQ(Posts(), 1);
}

TEST_F(VotingSeason, AtTheNextStartTheMarkerShowsTheVoteAndPercentagesComeWithTheSecondFeed) {
  Serve({{.players = Ids(1, 12)}});
  PrefKeys::pots.Write(*prefs, "3");
  Boot();
  ASSERT_TRUE(StepUntil([&] { return !Screen().PlayerCardData.empty(); }));
  // The first fill: voted at once, before any recount.
  EXPECT_TRUE(Screen().alreadyVoted);
  EXPECT_TRUE(PlayerHighlightCard::Instance()->alreadyVoted);
  EXPECT_EQ(PlayerHighlightCard::Instance()->userVote, "3");
  EXPECT_GT(Logged("True"), 0);
  EXPECT_EQ(Logged("False"), 0);
  for (const PlayerCarouselCardModel& m : Screen().PlayerCardData) {
    EXPECT_EQ(m.VoteScore, "0");
    EXPECT_TRUE(m.alreadyVoted);
  }
  // A frame later the total is known but the cards are not filled again for it; the next
  // feed brings the percentages: 12 of 78.
  const int fills = Fills();
  t->RunFrames(1);
  EXPECT_TRUE(Screen().totalVotesReady);
  EXPECT_EQ(Screen().totalVotes, 78);
  if (Fills() == fills) {
    EXPECT_EQ(Screen().PlayerCardData[11].VoteScore, "0");
  }
  ASSERT_TRUE(StepUntil([&] { return Screen().PlayerCardData[11].VoteScore != "0"; }));
  EXPECT_EQ(Screen().PlayerCardData[11].VoteScore, "15");
  EXPECT_EQ(Screen().PlayerCardData[0].VoteScore, "1");

  // The recount fills nothing: a document's percentages use the total counted before it.
  Controller().CancelInvoke();  // no more feeds
  ASSERT_TRUE(StepUntil([&] { return DataFetcher::Instance()->PendingRequests() == 0; }));
  t->RunFrames(2);
  TargetsDataModel even = *Screen().targetDataModel;
  for (responses& r : even.targets[0].responses) r.votes = 6;
  Screen().TargetDataModelReceived.Raise(even);
  EXPECT_EQ(Screen().PlayerCardData[0].VoteScore, "7");  // 6 of the 78 counted before
  t->RunFrames(3);
  EXPECT_EQ(Screen().totalVotes, 72);
  EXPECT_EQ(Screen().PlayerCardData[0].VoteScore, "7");
  Screen().TargetDataModelReceived.Raise(even);
  EXPECT_EQ(Screen().PlayerCardData[0].VoteScore, "8");  // 6 of 72
}

TEST_F(VotingSeason, AReturningFanFindsTheWheelOnTheirPick) {
  Serve({{.players = Ids(1, 12)}});
  PrefKeys::pots.Write(*prefs, "8");
  OpenVoting();
  t->RunSeconds(1);
  EXPECT_EQ(PlayerHighlightCard::Instance()->potentialResponse, "8") << "the card in the frame";
  // The ring carries on from there: slot j shows the pick's j-th successor.
  const std::vector<std::string> slots = Slots();
  ASSERT_EQ(slots.size(), 12u);
  EXPECT_EQ(slots[0], "8");
  EXPECT_EQ(slots[1], "9");
  EXPECT_EQ(slots[11], "7");
}

TEST_F(VotingSeason, WithoutANameOrAnEMailTheVoteStaysOnTheDevice) {
  struct Case {
    const char* what;
    bool clearName, clearEmail;
  };
  const Case cases[] = {{"no name", true, false}, {"no e-mail", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs = std::make_shared<MemoryPreferenceStore>();
    Serve({{.players = Ids(1, 12)}});
    OpenVoting();
    DataDispatcher& identity = *DataDispatcher::Instance();
    if (c.clearName) identity.Username.clear();
    if (c.clearEmail) identity.Email.clear();
    const std::string choice = VoteForTheCardInTheFrame();
    t->RunSeconds(2.5);
    EXPECT_EQ(PrefKeys::pots.Read(*prefs), choice);
    // The next fill shows it as made: it comes with the next refresh's answer, which the
    // loopback service gives in real time (however fast the frames run meanwhile).
    EXPECT_TRUE(StepUntil([&] { return Screen().alreadyVoted; }));
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(Logged("Request Complete"), 0);
    EXPECT_EQ(prefs->GetInt(kPlayerOfTheSeason, -1), -1);
    Stop();
  }
}

TEST_F(VotingSeason, AFeedWithoutTheSeasonTargetShowsItsFirstAndSaysSoOnce) {
  Serve({{.targetName = "FIRST", .gameId = "Goal of the Season", .players = Ids(1, 6)},
         {.targetName = "SECOND", .gameId = "Other", .players = Ids(7, 12)}});
  OpenVoting();
  const int fills = Fills();
  ASSERT_TRUE(StepUntil([&] { return Fills() >= fills + 2; }));  // two more feeds
  EXPECT_EQ(Screen().targetName, "FIRST");
  EXPECT_EQ(Screen().currentTargetIndex, 0);
  EXPECT_EQ(Logged("Current Game does not exists in the data feed!. Make sure current_game shared pref. is set "
                   "currectly."),
            1);
  EXPECT_EQ(Slots().front(), "1");
}

TEST_F(VotingSeason, TheSponsorOpensItsPageAndTheSnackbarCloses) {
  Serve({{.players = Ids(1, 12)}});
  OpenVoting();
  Tap("sponsorButton");
  ASSERT_EQ(browser->Opened().size(), 1u);
  EXPECT_EQ(browser->Opened().front(), service->Url() + "/kzq/shared/club/concurso.html");
  Screen().ShowSnackBarMessage();
  t->RunSeconds(0.3);
  EXPECT_FLOAT_EQ(Alpha("snackbar"), 1);
  Tap("hideSnackbarButton");
  t->RunSeconds(0.3);
  EXPECT_FLOAT_EQ(Alpha("snackbar"), 0);
}

}  // namespace
