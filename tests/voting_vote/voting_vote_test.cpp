// A fan's match vote end to end: the match scene as the player builds it, headless,
// against terrace-service on loopback. The vote tapped on the wheel reaches the service
// with the body and signature the service checks, is stored and counted once, carries the
// fan's consent, and comes back as percentages; the voting window's last second; a vote
// the service fails; and two fans, each with their own data folder and identity, on one
// match.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "apps/service/game_service.h"
#include "apps/service/voting_routes.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/image_codec.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "platform/host_bridge/fake_host_bridge.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "tests/support/sample_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_player.h"
#include "voting/data/data_dispatcher.h"
#include "voting/scene/voting_scene.h"
#include "voting/screens/canvas_controller.h"
#include "voting/screens/player_cards.h"
#include "voting/screens/voting_screen.h"

namespace {

using namespace Terrace;
using namespace MotmSubmodule;
using Testing::SourceFile;
using Testing::TinyPng;

constexpr const char* kReadSecret = "ReadSecretReadSecretReadSecretReadSecret";
constexpr const char* kVoteSecret = "VoteSecretVoteSecretVoteSecretVoteSecret";

// Computed here, apart from the feature's own digest.
std::string Sha512Hex(const std::string& text) {
  unsigned char digest[SHA512_DIGEST_LENGTH];
  SHA512(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  std::string hex;
  char two[3];
  for (unsigned char byte : digest) {
    std::snprintf(two, sizeof two, "%02x", byte);
    hex += two;
  }
  return hex;
}

// One open match with four candidates and no votes yet.
constexpr const char* kSeed = R"json({
  "squad": [
    {"id": "7", "name": "Hugo Marín", "number": "7", "position": "FW", "image": "{{SERVICE_URL}}/h/07.png"},
    {"id": "8", "name": "Jon Etxaburu", "number": "8", "position": "MF", "image": "{{SERVICE_URL}}/h/08.png"},
    {"id": "9", "name": "Unai Goikoetxea", "number": "9", "position": "FW", "image": "{{SERVICE_URL}}/h/09.png"},
    {"id": "11", "name": "Nico Albar", "number": "11", "position": "FW", "image": "{{SERVICE_URL}}/h/11.png"}
  ],
  "matches": [
    {"targetName": "J3", "homeTeam": "DMV", "awayTeam": "COS", "startHours": -24, "endHours": 72,
     "players": ["7", "8", "9", "11"]}
  ],
  "season": []
})json";

// A vote POST as the service received it, with its answer.
struct ReceivedVote {
  std::string contentType, ts, sign, body;
  int status = 0;
};

// One fan: a data folder (hence an identity) and a preference store that outlive a run.
struct Fan {
  explicit Fan(const char* name) : data(std::string("terrace-voting-vote-") + name) {}
  Testing::TempDir data;
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
};

class MatchVote : public testing::Test {
 protected:
  Testing::TempDir content{"terrace-voting-vote"};
  std::unique_ptr<Service::GameService> service;
  Fan fan{"fan"};
  std::unique_ptr<Testing::TestPlayer> t;
  std::mutex mutex;
  std::vector<ReceivedVote> received;

  void SetUp() override {
    const std::string document = SourceFile("content/documents/kzq/shared/Unity/Motm/config.json");
    ASSERT_FALSE(document.empty());
    Testing::ServeDocumentWithPictures(content, "kzq/shared/Unity/Motm/config.json", document);
    content.WriteFile("service/voting_season.json", kSeed);
    for (const char* p : {"h/07.png", "h/08.png", "h/09.png", "h/11.png"}) content.WriteFile(p, TinyPng());
    for (const char* code : {"dmv", "cos"})
      for (const char* shade : {"_dark", "_white"})
        content.WriteFile(std::string("kzq/shared/logos/esp_") + code + shade + ".png", TinyPng());
    Service::ServiceConfig config;
    config.contentRoot = content.Path().string();
    config.logRequests = false;
    config.secrets.votingRead = kReadSecret;
    config.secrets.vote = kVoteSecret;
    config.documentMaxAge = std::chrono::milliseconds(0);  // the next match list carries the last vote
    service = std::make_unique<Service::GameService>(config);
    Service::RegisterVotingRoutes(*service);
    service->Server().SetLogger([this](const Service::HttpRequest& req, const Service::HttpResponse& res) {
      if (req.method != "POST" || req.path != std::string(Service::kVotingScorePath)) return;
      std::lock_guard lock(mutex);
      received.push_back({req.Header("Content-Type"), req.Param("ts"), req.Param("sign"), req.body, res.status});
    });
    ASSERT_TRUE(service->Start().Ok());
  }
  void TearDown() override { t.reset(); }

  // Opens the match vote on J3 as the club app does in live mode, for this fan.
  void Open(Fan& who) {
    t.reset();
    PrefKeys::game_mode.Write(*who.prefs, 0);
    PrefKeys::current_game.Write(*who.prefs, "J3");
    PrefKeys::tutorial_complete.Write(*who.prefs, 0);  // no instructions over the wheel
    t = std::make_unique<Testing::TestPlayer>(1.0 / 30);
    Player& p = t->player();
    p.services().Provide<PreferenceStore>(who.prefs);
    p.services().Provide<HostBridge>(std::make_shared<FakeHostBridge>());
    p.services().Provide<SaveFileStore>(std::make_shared<FileSaveFileStore>(who.data.Path().string()));
    auto settings = std::make_shared<Settings>();
    settings->contentHost = service->Url();
    settings->gameService = service->Url();
    settings->secretVotingRead = kReadSecret;
    settings->secretVote = kVoteSecret;
    p.services().Provide<Settings>(settings);
    InstallHttpClient(p, CurlHttpClient::Create().Value());
    p.scenes().Register(Build::kVotingMatch, "VotingMatch", BuildVotingMatchScene);
    p.scenes().Register(Build::kVotingSeason, "VotingSeason", BuildVotingSeasonScene);
    p.scenes().Register(Build::kVotingHub, "VotingHub", BuildVotingHubScene);
    t->Boot(Build::kVotingMatch);
  }
  // Until the wheel holds the match's cards and has finished its opening turn.
  void WaitForTheWheel() {
    const bool reached = StepUntil([&] { return Screen().totalNumberOfPlayers == 4 && Frame().potentialResponse != ""; });
    if (!reached) {
      std::string lines;
      for (const std::string& line : t->log().Lines()) lines += "  " + line + "\n";
      FAIL() << "the match never reached the wheel (" << Screen().totalNumberOfPlayers << " players, response \""
             << Frame().potentialResponse << "\"); the player said:\n" << lines;
    }
    t->RunSeconds(6);  // the onboarding goes, the wheel settles
    ASSERT_EQ(Controller().currentScreen(), MotmScreen::Voting);
  }
  bool StepUntil(const std::function<bool()>& condition) { return t->StepUntil(condition, 30); }
  CanvasController& Controller() { return *CanvasController::Instance(); }
  VotingScreen& Screen() { return *Controller().votingScreen.Get(); }
  PlayerHighlightCard& Frame() { return *PlayerHighlightCard::Instance(); }
  void Tap(const char* name) {
    auto at = LocateUiObject(t->player(), name);
    ASSERT_TRUE(at) << name;
    t->Tap(*at);
  }
  // The fan taps the vote button and confirms; returns the response on offer.
  std::string VoteInTheFrame() {
    const std::string chosen = Frame().potentialResponse;
    Tap("voteButton");
    t->RunSeconds(0.4);
    Tap("confirmVoteButton");
    return chosen;
  }
  bool VoteButtonOffered() {
    GameObject* button = Frame().voteButton.Get();
    return button && button->ActiveSelf() && button->GetComponent<Button>()->interactable;
  }
  // Response -> the percentage its card model shows.
  std::map<std::string, std::string> Scores() {
    std::map<std::string, std::string> out;
    for (const PlayerCarouselCardModel& m : Screen().PlayerCardData) out[m.ResponseID] = m.VoteScore;
    return out;
  }
  // The percentage on the card in the frame, as drawn.
  std::string ScoreInTheFrame() {
    for (auto& weak : Screen().CarouselCards)
      if (PlayerCarouselCardView* card = weak.Get())
        if (card->CurrentDataModel && card->CurrentDataModel->ResponseID == Frame().potentialResponse &&
            card->voteScore.Get()->gameObject().ActiveInHierarchy())
          return card->voteScore.Get()->text;
    return "";
  }
  int TotalVotes() {
    const auto& model = Controller().currentTargetsDataModel;
    int total = 0;
    if (model && !model->targets.empty())
      for (const auto& r : model->targets.front().responses) total += r.votes;
    return total;
  }
  // The fan's next refresh: the match list again (with a live match in it the controller
  // turns to the results), then the match's card on the results opens the vote again.
  void RefreshUntil(int totalVotes) {
    Controller().RefreshData();
    ASSERT_TRUE(StepUntil([&] { return TotalVotes() == totalVotes; })) << "the refresh never carried the votes";
    Controller().OnShowVotingScreen("J3");
    t->RunSeconds(1.2);
  }
  double EndSeconds() {
    const auto& model = Controller().currentTargetsDataModel;
    return model && !model->targets.empty() ? model->targets.front().endTime / 1000.0 : 0;
  }
  // The service's stored votes on J3: email -> (response, valid).
  std::map<std::string, std::pair<std::string, long long>> StoredVotes() {
    std::map<std::string, std::pair<std::string, long long>> out;
    auto rows = service->Database().Query(
        "SELECT user_email, response, valid FROM voting_votes WHERE target_name = ?1", {std::string("J3")});
    if (!rows) return out;
    for (const auto& row : rows.Value())
      out[std::get<std::string>(row[0])] = {std::get<std::string>(row[1]), std::get<long long>(row[2])};
    return out;
  }
  std::vector<ReceivedVote> Received() {
    std::lock_guard lock(mutex);
    return received;
  }
};

TEST_F(MatchVote, AVoteTappedOnTheWheelIsStoredOnceAndComesBackAsPercentages) {
  Open(fan);
  WaitForTheWheel();
  EXPECT_TRUE(VoteButtonOffered());
  EXPECT_EQ(ScoreInTheFrame(), "") << "no percentages before the vote";
  const std::string chosen = VoteInTheFrame();
  ASSERT_TRUE(StepUntil([&] { return t->log().Contains("Request Complete"); }));
  const std::string identity = DataDispatcher::Instance()->Email;
  ASSERT_FALSE(identity.empty());

  const auto stored = StoredVotes();
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_EQ(stored.count(identity), 1u);
  EXPECT_EQ(stored.at(identity).first, chosen);
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Received()[0].status, 200);
  // The voted state, kept by the fan's store.
  EXPECT_EQ(fan.prefs->GetInt("J3", -1), 0);
  EXPECT_EQ(fan.prefs->GetString("vote-J3"), chosen);
  t->RunFrames(3);
  EXPECT_TRUE(Screen().alreadyVoted);
  EXPECT_FALSE(VoteButtonOffered());
  EXPECT_EQ(Screen().PendingMessage(), "thankyouForVoting");

  // The next match list counts the vote once: all of it for the chosen player.
  RefreshUntil(1);
  for (const auto& [response, score] : Scores()) EXPECT_EQ(score, response == chosen ? "100" : "0") << response;
  EXPECT_TRUE(Screen().alreadyVoted);
  EXPECT_EQ(ScoreInTheFrame(), "100");
}

TEST_F(MatchVote, TheServiceReceivesTheBodyAndSignatureByteForByte) {
  Open(fan);
  WaitForTheWheel();
  fan.prefs->SetInt("share_data", 1);
  const std::string chosen = VoteInTheFrame();
  ASSERT_TRUE(StepUntil([&] { return t->log().Contains("Request Complete"); }));
  ASSERT_EQ(Received().size(), 1u);
  const ReceivedVote vote = Received()[0];
  // Without a signed-in user the device's identifier stands for the name, e-mail and id.
  const DataDispatcher& d = *DataDispatcher::Instance();
  const std::string id = d.VaskID;
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(d.Username, id);
  EXPECT_EQ(d.Email, id);
  EXPECT_EQ(vote.body, "{\"user\": {\"userName\":\"" + id + "\",\"userEmail\":\"" + id + "\",\"sessionId\":\"" + id +
                           "\",\"score\":{\"input\":\"" + chosen + "\",\"targetName\":\"J3\",\"valid\":true}}}");
  EXPECT_EQ(vote.contentType.rfind("application/json", 0), 0u) << vote.contentType;
  ASSERT_FALSE(vote.ts.empty());
  EXPECT_TRUE(std::regex_match(vote.ts, std::regex("[0-9]+"))) << vote.ts;
  EXPECT_EQ(vote.sign, Sha512Hex(id + id + id + chosen + "J3" + kVoteSecret + vote.ts));
  EXPECT_TRUE(std::regex_match(vote.sign, std::regex("[0-9a-f]{128}")));
  EXPECT_EQ(vote.status, 200);
}

TEST_F(MatchVote, OnlyAShareDataOfOneSendsConsent) {
  Open(fan);
  WaitForTheWheel();
  struct Case {
    int shareData;
    const char* response;  // a new choice each time, so no two votes share a signature
    bool valid;
  };
  const Case cases[] = {{0, "7", false}, {2, "8", false}, {-1, "9", false}, {1, "11", true}};
  const std::string identity = DataDispatcher::Instance()->Email;
  size_t answered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shareData);
    fan.prefs->SetInt("share_data", c.shareData);
    Screen().OnVoted(c.response);
    ASSERT_TRUE(StepUntil([&] { return t->log().Count("Request Complete") == answered + 1; }));
    ++answered;
    const ReceivedVote vote = Received().back();
    const std::string expected = std::string("\"valid\":") + (c.valid ? "true" : "false") + "}}}";
    EXPECT_NE(vote.body.find(expected), std::string::npos) << vote.body;
    EXPECT_EQ(vote.status, 200);
    const auto stored = StoredVotes();
    ASSERT_EQ(stored.count(identity), 1u);
    EXPECT_EQ(stored.at(identity).first, c.response);  // a repeat replaces the earlier choice
    EXPECT_EQ(stored.at(identity).second, c.valid ? 1 : 0);
  }
}

TEST_F(MatchVote, TheLastSecondOfTheWindowChoosesNoMessage) {
  Open(fan);
  double offset = 0;
  // Relative to the match's end as the controller holds it; set before the first fill.
  Screen().now = [&] { return EndSeconds() + offset; };
  WaitForTheWheel();
  struct Step {
    double offset;
    const char* message;  // the pending message after the step
    bool alreadyVoted;
  };
  // A fill at the end itself keeps whatever was pending, also nothing at all.
  const Step steps[] = {{0, "", false},
                        {-1, "votingInProgress", false},
                        {0, "votingInProgress", false},
                        {1, "votingIsOver", true},
                        {0, "votingIsOver", false},
                        {-0.5, "votingInProgress", false},   // whole seconds: a second before the end
                        {0.5, "votingInProgress", false}};   // and the end itself
  for (const Step& s : steps) {
    SCOPED_TRACE(s.offset);
    offset = s.offset;
    t->RunSeconds(1.2);  // fills every frame; a language refresh shows the message
    EXPECT_EQ(Screen().PendingMessage(), s.message);
    EXPECT_EQ(Screen().alreadyVoted, s.alreadyVoted);
    EXPECT_EQ(VoteButtonOffered(), !s.alreadyVoted);
    if (std::string(s.message).empty()) {
      EXPECT_EQ(Screen().snackBarText.Get()->text, "");
    }
  }
  EXPECT_EQ(Screen().snackBarText.Get()->text, "Votación abierta");  // the sample club's Spanish
}

TEST_F(MatchVote, AVoteTheServiceFailsGivesTheButtonBackAndTheBadgeMarksItOnceVotingCloses) {
  Open(fan);
  bool closed = false;
  Screen().now = [&] { return closed ? EndSeconds() + 1 : EndSeconds() - 60; };
  WaitForTheWheel();
  // The service's storage refuses the write: it answers 503.
  ASSERT_TRUE(service->Database()
                  .Exec("CREATE TRIGGER refuse_votes BEFORE INSERT ON voting_votes "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END;")
                  .Ok());
  const std::string chosen = VoteInTheFrame();
  ASSERT_FALSE(chosen.empty());
  ASSERT_TRUE(StepUntil([&] { return t->log().Contains("False"); }));
  t->RunFrames(3);
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Received()[0].status, 503);
  EXPECT_FALSE(t->log().Contains("Request Complete"));
  EXPECT_TRUE(StoredVotes().empty());
  EXPECT_FALSE(Screen().alreadyVoted);
  EXPECT_TRUE(VoteButtonOffered());
  EXPECT_EQ(fan.prefs->GetInt("J3", -1), -1);
  EXPECT_EQ(fan.prefs->GetString("vote-J3"), chosen);
  EXPECT_FALSE(Frame().yourVote.Get()->ActiveSelf());

  closed = true;
  t->RunSeconds(0.5);
  EXPECT_TRUE(Screen().alreadyVoted);
  EXPECT_FALSE(VoteButtonOffered());
  EXPECT_EQ(Screen().PendingMessage(), "votingIsOver");
  ASSERT_EQ(Frame().potentialResponse, chosen);
  EXPECT_TRUE(Frame().yourVote.Get()->ActiveSelf()) << "the badge marks the failed choice";
}

// The two fans run one after the other: the voting scene's components are single
// instances of the process, so one process holds one open voting scene at a time. Each
// keeps its data folder and preferences across its runs, as two phones would.
TEST_F(MatchVote, TwoFansOnOneMatchSeeEachOthersVotesAfterTheirNextRefresh) {
  Fan second{"second"};
  Fan first{"first"};
  // The second fan votes and sees the whole vote on its player.
  Open(second);
  WaitForTheWheel();
  const std::string secondIdentity = DataDispatcher::Instance()->Email;
  const std::string secondChoice = VoteInTheFrame();
  ASSERT_TRUE(StepUntil([&] { return t->log().Contains("Request Complete"); }));
  RefreshUntil(1);
  EXPECT_EQ(Scores()[secondChoice], "100");

  // The first fan, with its own folder and identity, turns the wheel to another player.
  Open(first);
  WaitForTheWheel();
  const std::string firstIdentity = DataDispatcher::Instance()->Email;
  ASSERT_NE(firstIdentity, secondIdentity);
  EXPECT_FALSE(Screen().alreadyVoted) << "the second fan's vote is not this fan's";
  EXPECT_EQ(first.prefs->GetString("vote-J3"), "");
  for (int turn = 0; turn < 3 && Frame().potentialResponse == secondChoice; ++turn) {
    t->Swipe({300, 1300}, {300, 1000}, 0.6);
    t->RunSeconds(1.5);
  }
  const std::string firstChoice = VoteInTheFrame();
  ASSERT_NE(firstChoice, secondChoice);
  ASSERT_TRUE(StepUntil([&] { return t->log().Contains("Request Complete"); }));

  // The second fan again: its next match list carries both votes.
  Open(second);
  ASSERT_TRUE(StepUntil([&] { return Scores()[secondChoice] == "50"; })) << "the percentages never changed";
  EXPECT_EQ(Scores()[firstChoice], "50");
  EXPECT_EQ(DataDispatcher::Instance()->Email, secondIdentity);
  EXPECT_TRUE(Screen().alreadyVoted);
  const auto stored = StoredVotes();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored.at(firstIdentity).first, firstChoice);
  EXPECT_EQ(stored.at(secondIdentity).first, secondChoice);
}

}  // namespace
