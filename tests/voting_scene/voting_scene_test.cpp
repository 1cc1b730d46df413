// The voting scenes as built for the player, headless against terrace-service on
// loopback with the sample club's document: the black cover lifting once the pictures are
// in, the controller's navigation table through the headline bar's taps, live mode
// opening the current match, the consent answered in the popup reaching the service's
// database, and the season scene's overlay, instructions and two-second feed.
#include <gtest/gtest.h>


#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include "apps/service/game_service.h"
#include "apps/service/voting_routes.h"
#include "common/ui_kit/club_look.h"
#include "common/documents/voting/voting_document.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/image_codec.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "platform/browser.h"
#include "platform/digests.h"
#include "platform/host_bridge/fake_host_bridge.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "tests/support/sample_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_player.h"
#include "common/documents/json.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/data/voting_images.h"
#include "voting/scene/voting_scene.h"
#include "voting/screens/canvas_controller.h"
#include "voting/screens/canvas_controller_pots.h"
#include "voting/screens/card_wheels.h"
#include "voting/screens/headline_area.h"
#include "voting/screens/leaderboard_screen.h"
#include "voting/screens/rewards.h"
#include "voting/screens/result_and_vote_screens.h"
#include "voting/screens/scene_markers.h"

namespace {

using namespace Terrace;
using namespace MotmSubmodule;
using Testing::SourceFile;
using Testing::TinyPng;

// Handed both to the service, as config.secrets.votingRead, and to the player, as
// settings->secretVotingRead. A test that fills a ServiceConfig of its own has to set it as well,
// so that both sides still hold the same value.
constexpr const char* kReadSecret = "ReadSecretReadSecretReadSecretReadSecret";

// One open match (J3), one closed.
constexpr const char* kSeed = R"json({
  "squad": [
    {"id": "7", "name": "Hugo Marín", "number": "7", "position": "FW", "image": "{{SERVICE_URL}}/h/07.png"},
    {"id": "9", "name": "Unai Goikoetxea", "number": "9", "position": "FW", "image": "{{SERVICE_URL}}/h/09.png"}
  ],
  "matches": [
    {"targetName": "J1", "homeTeam": "DMV", "awayTeam": "ROB", "startHours": -72, "endHours": -48,
     "players": ["7", "9"], "votes": {"7": 5}},
    {"targetName": "J3", "homeTeam": "DMV", "awayTeam": "COS", "startHours": -24, "endHours": 72, "players": ["7", "9"]}
  ],
  "season": [{"targetName": "POTS", "gameId": "Player of the Season", "startHours": -100, "endHours": 100,
              "players": ["7", "9"]}]
})json";

// One temporary content tree, one service and one player per test. The preferences, the fake host,
// the browser recorder and the data directory belong to the fixture and not to the player, so a
// second Boot in the same test finds what the first one left behind. Tests that need a clean
// device replace prefs or remove the saved files themselves.
class VotingScene : public testing::Test {
 protected:
  Testing::TempDir content{"terrace-voting-scene"};
  Testing::TempDir data{"terrace-voting-scene-data"};
  std::unique_ptr<Service::GameService> service;
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<FakeHostBridge> host = std::make_shared<FakeHostBridge>();
  std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
  std::unique_ptr<Testing::TestPlayer> t;
  // Guards seasonFeeds, which the observer raises from the service's threads while the test reads
  // it from its own.
  std::mutex mutex;
  int seasonFeeds = 0;
  // Kept as a member so that a later StartService brings up the same content root and secret, and
  // so that a test can fix the port before a restart.
  Service::ServiceConfig config;

  // The document, the seed and the pictures are all on disk before the service starts. Tests that
  // change the seed keep to this order: they write the file first and then start a new service.
  void SetUp() override {
    const std::string document = SourceFile("content/documents/kzq/shared/Unity/Motm/config.json");
    ASSERT_FALSE(document.empty());
    Testing::ServeDocumentWithPictures(content, "kzq/shared/Unity/Motm/config.json", document);
    content.WriteFile("service/voting_season.json", kSeed);
    for (const char* p : {"h/07.png", "h/09.png", "ud/shared/trn/unity_sponsor_PoTS.png",
                          "ud/shared/trn/unity_instructions_PoTS.png"})
      content.WriteFile(p, TinyPng());
    // Writes six crests, one dark and one white for each club of kSeed, with the club's code in
    // lower case: DMV gives esp_dmv_dark.png and esp_dmv_white.png.
    for (const char* code : {"dmv", "rob", "cos"})
      for (const char* shade : {"_dark", "_white"})
        content.WriteFile(std::string("kzq/shared/logos/esp_") + code + shade + ".png", TinyPng());
    config.contentRoot = content.Path().string();
    config.logRequests = false;
    config.secrets.votingRead = kReadSecret;
    StartService();
  }
  // A service on config's port (0: a free one), replacing the one there was.
  void StartService() {
    // Assignment alone would destroy the old service only after the new one had been constructed,
    // so the two would exist side by side for a moment. The reset ends the old one first.
    service.reset();
    service = std::make_unique<Service::GameService>(config);
    Service::RegisterVotingRoutes(*service);
    // Set before Start, so the count misses no request. Only services made here are counted: a
    // test that constructs its GameService by hand has no observer, and seasonFeeds stands still.
    service->Server().SetObserver([this](const Service::HttpRequest& req) {
      std::lock_guard lock(mutex);
      if (req.path == std::string(Service::kSeasonFeedPath)) ++seasonFeeds;
    });
    // A failed ASSERT leaves only this function. During SetUp that is enough for gtest to skip the
    // test body, but when a test body calls StartService itself, the body goes on after the
    // failure.
    ASSERT_TRUE(service->Start().Ok());
  }
  // Takes the first Text on the object or below it, inactive ones included, so a button's name
  // yields its label. A missing object or Text gives "(none)", which keeps it apart from a Text
  // that is there but empty, as the hub's title is without a club document.
  std::string TextOf(const char* object) {
    GameObject* g = (*t)->Find(object, IncludeInactive::Yes);
    Text* text = g ? g->GetComponentInChildren<Text>(IncludeInactive::Yes) : nullptr;
    return text ? text->text : "(none)";
  }
  // The player goes before the service it sends its requests to.
  void TearDown() override {
    t.reset();
    // Before the counters it reports to: its threads may still be answering a request.
    service.reset();
  }

  // StartPlayer runs to its end before the old player is replaced, so a Boot over a living player
  // would have both at once for a while. Tests that boot again call t.reset() first.
  void Boot(int buildIndex, int screenHeight = 1920) { t = StartPlayer(buildIndex, screenHeight, data); }
  // A player of its own on this service, its saved files in `saves`.
  std::unique_ptr<Testing::TestPlayer> StartPlayer(int buildIndex, int screenHeight, Testing::TempDir& saves) {
    auto made = std::make_unique<Testing::TestPlayer>(1.0 / 30);
    Player& p = made->player();
    p.screen().height = screenHeight;
    p.services().Provide<PreferenceStore>(prefs);
    p.services().Provide<HostBridge>(host);
    p.services().Provide<BrowserService>(browser);
    p.services().Provide<SaveFileStore>(std::make_shared<FileSaveFileStore>(saves.Path().string()));
    auto settings = std::make_shared<Settings>();
    // One service answers for both the documents and the game routes. Its address is copied here,
    // once, so a service restarted later is reached by this player only if it comes back on the
    // same port; tests that stop and restart it set config.port for that reason.
    settings->contentHost = service->Url();
    settings->gameService = service->Url();
    settings->secretVotingRead = kReadSecret;
    p.services().Provide<Settings>(settings);
    InstallHttpClient(p, CurlHttpClient::Create().Value());
    ReadClubDocument(p);  // as the player does at start-up
    // All three scenes are registered whichever one boots, because the match scene's menu can move
    // on to the other two.
    p.scenes().Register(Build::kVotingMatch, "VotingMatch", BuildVotingMatchScene);
    p.scenes().Register(Build::kVotingSeason, "VotingSeason", BuildVotingSeasonScene);
    p.scenes().Register(Build::kVotingHub, "VotingHub", BuildVotingHubScene);
    made->Boot(buildIndex);
    return made;
  }
  // Gives up at the limit of 30 and returns false, so callers wrap it in ASSERT_TRUE and do not go
  // on with a scene that never got there.
  bool StepUntil(const std::function<bool()>& condition) { return t->StepUntil(condition, 30); }
  // Reads the object's own CanvasGroup only; a parent's alpha or an inactive object does not
  // change the result. A missing object or group gives -1, so a wrong name can match neither the 0
  // nor the 1 that the tests compare with.
  float Alpha(const char* object) {
    GameObject* g = (*t)->Find(object, IncludeInactive::Yes);
    CanvasGroup* group = g ? g->GetComponent<CanvasGroup>() : nullptr;
    return group ? group->alpha : -1;
  }
  // A tap on the named UI object, as an input script's tap lands.
  void Tap(const char* name) {
    // The tap goes to a place on the screen and not to the object itself, so whatever lies on top
    // there receives it. That is why tests first close the instructions or wait for the splash to
    // go. When the name is not found, the ASSERT leaves Tap, but the calling test continues.
    auto at = LocateUiObject(t->player(), name);
    ASSERT_TRUE(at) << name;
    t->Tap(*at);
  }
  bool Logged(const std::string& text) {
    for (const auto& l : t->log().Lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Needs a booted match scene, since the instance is dereferenced unchecked. The reference
  // belongs to the current player and must not be kept across t.reset().
  CanvasController& Controller() { return *CanvasController::Instance(); }
  // Tests that look at what happens under or just after the splash, such as the first run's
  // instructions or the waiting prize, step until the cover is at 0 themselves and skip the extra
  // six seconds.
  void WaitForCover() {
    ASSERT_TRUE(StepUntil([&] { return Alpha("blackLoading") == 0; })) << "the cover never lifted";
    t->RunSeconds(6);  // the onboarding splash and its page go
  }
};

TEST_F(VotingScene, TheHeadlineBarNavigatesByTheControllerTable) {
  Boot(Build::kVotingMatch);
  WaitForCover();
  // game_mode absent: post mode, the results first, on show without a fade of their own.
  EXPECT_EQ(Controller().currentScreen(), MotmScreen::AllResult);
  EXPECT_FLOAT_EQ(Alpha("allresultScreen"), 1) << "the results must be visible when the cover lifts";
  EXPECT_FLOAT_EQ(Alpha("votingScreen"), 0);
  struct Step {
    const char* tap;
    MotmScreen expected;
  };
  // The steps build on each other: each tap starts from the screen the one before left. Back is
  // pressed on Leaderboard and on Rewards, and both times the screen stays as it is.
  const Step steps[] = {
      {"leaderboardTab", MotmScreen::Leaderboard}, {"mainBackButton", MotmScreen::Leaderboard},
      {"rewardsTab", MotmScreen::Rewards},         {"mainBackButton", MotmScreen::Rewards},
      {"allResultsTab", MotmScreen::AllResult},    {"leaderboardTab", MotmScreen::Leaderboard},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tap);
    Tap(s.tap);
    // Gives the change of screen time to finish before the next tap; the bar is tapped by
    // position, so it has to be clear.
    t->RunSeconds(0.6);
    EXPECT_EQ(Controller().currentScreen(), s.expected);
  }
  // The tab table itself (left, right, back) from each screen.
  struct Case {
    MotmScreen from;
    void (CanvasController::*click)();
    MotmScreen expected;
  };
  // A tab's target depends on the screen it is pressed on: the right tab leads from the results to
  // the leaderboard and from the leaderboard back to the results, while on Rewards neither tab
  // moves anything.
  const Case cases[] = {
      {MotmScreen::AllResult, &CanvasController::OnClickRightTab, MotmScreen::Leaderboard},
      {MotmScreen::Leaderboard, &CanvasController::OnClickRightTab, MotmScreen::AllResult},
      {MotmScreen::Leaderboard, &CanvasController::OnClickLeftTab, MotmScreen::Voting},
      {MotmScreen::AllResult, &CanvasController::OnClickLeftTab, MotmScreen::Voting},
      {MotmScreen::Voting, &CanvasController::OnClickLeftTab, MotmScreen::AllResult},
      {MotmScreen::Voting, &CanvasController::OnClickBack, MotmScreen::AllResult},
      {MotmScreen::Rewards, &CanvasController::OnClickLeftTab, MotmScreen::Rewards},
      {MotmScreen::Rewards, &CanvasController::OnClickRightTab, MotmScreen::Rewards},
  };
  // 0 marks the tutorial as done. The cases that lead to Voting then end there, with no first-run
  // instructions in the way.
  PrefKeys::tutorial_complete.Write(*prefs, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.from));
    // Puts the starting screen in place directly, so a case does not depend on where the previous
    // one ended.
    Controller().HideAllScreensExcept(c.from);
    (Controller().*c.click)();
    t->RunFrames(2);
    EXPECT_EQ(Controller().currentScreen(), c.expected);
  }
  // Back on the results leaves for the host app (the hand-off starts with the current
  // activity); back elsewhere never called the host.
  auto handOffs = [&] {
    // The comparison yields 0 or 1, so n counts the recorded host calls that mention the current
    // activity.
    int n = 0;
    for (const std::string& line : host->CallLines()) n += line.find("currentActivity") != std::string::npos;
    return n;
  };
  // Still zero although back was tapped on Leaderboard and Rewards above and called on Voting in
  // the table.
  EXPECT_EQ(handOffs(), 0);
  // The last case of the table ended on Rewards, so the results are brought to the front again;
  // only there does back leave for the host app.
  Controller().OnShowAllResultScreen();
  t->RunSeconds(0.6);
  Tap("mainBackButton");
  t->RunFrames(2);
  EXPECT_EQ(handOffs(), 1);
}

TEST_F(VotingScene, TheStoredShortListIsFollowedByTodaysLongerOneWhoseWheelTurns) {
  // Today's list: eight finished matches. The device kept two from an earlier visit, and
  // the sample document's useCache shows those first.
  std::string seed = R"json({"squad": [{"id": "7", "name": "Hugo Marín", "number": "7", "position": "FW",
                                         "image": "{{SERVICE_URL}}/h/07.png"}], "matches": [)json";
  // The matches last 20 hours and start 40 hours apart, all in the past: J01 runs from -360 to
  // -340 hours and J08 from -80 to -60. With i up to 8 the end stays below zero, so none of them
  // counts as open; more matches would need a larger base than 380.
  for (int i = 1; i <= 8; ++i)
    seed += std::string(i > 1 ? "," : "") + R"({"targetName": "J0)" + std::to_string(i) +
            R"(", "homeTeam": "DMV", "awayTeam": "ROB", "startHours": -)" + std::to_string(400 - 40 * i) +
            R"(, "endHours": -)" + std::to_string(380 - 40 * i) + R"(, "players": ["7"], "votes": {"7": 3}})";
  seed += "], \"season\": []}";
  service.reset();
  content.WriteFile("service/voting_season.json", seed);
  // This local config hides the fixture's member of the same name. The service made from it takes
  // the default port and has no observer, which this test does not need.
  Service::ServiceConfig config;
  config.contentRoot = content.Path().string();
  config.logRequests = false;
  config.secrets.votingRead = kReadSecret;
  service = std::make_unique<Service::GameService>(config);
  Service::RegisterVotingRoutes(*service);
  ASSERT_TRUE(service->Start().Ok());
  TargetsDataModel stored;
  for (const char* name : {"J01", "J02"}) {
    targets& m = stored.targets.emplace_back();
    m.targetName = name;
    m.startTime = 1e12;
    m.endTime = 1.1e12;  // long finished
    m.metaData.homeTeam = "DMV";
    m.metaData.awayTeam = "ROB";
  }
  // Written before Boot and into the directory that StartPlayer gives to the player's save store,
  // so the scene finds the list as if an earlier visit had left it.
  ASSERT_TRUE(FileSaveFileStore(data.Path().string()).WriteString(std::string(kStoredTargetsFile), Json::Write(stored)).Ok());

  Boot(Build::kVotingMatch);
  std::vector<size_t> lists;
  // Subscribed straight after Boot, before the test steps on, so the stored list is caught as well
  // as the service's. The subscription is declared after lists and therefore ends before the
  // vector it writes to.
  AllResultScreen& results = *Controller().allresultScreen.Get();
  Subscription seen =
      results.TargetDataModelReceived.Subscribe([&](const TargetsDataModel& m) { lists.push_back(m.targets.size()); });
  // Eight valid cards can only come from the service's list, as the stored one holds two.
  ASSERT_TRUE(StepUntil([&] { return results.totalMatchCardValidToShow == 8; }));
  WaitForCover();
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(lists.front(), 2u) << "the stored list came first";
  EXPECT_EQ(lists.back(), 8u);
  AllResultCarousel& wheel = *AllResultCarousel::Instance();
  // With eight matches the wheel is free to turn; a fixed one would ignore the swipe below.
  EXPECT_FALSE(wheel.IsFixedRotation);
  // The fan drags the wheel up over the front card.
  const float before = wheel.CurrentRotation();
  t->Swipe({420, 700}, {420, 1100}, 0.5);
  t->RunSeconds(1.5);
  // The angle by which the rotation went down, brought into the range 0 to 360 so that passing
  // zero does no harm: from 20 to 350 gives 20 - 350 + 360 = 30, and from 50 to 20 gives 390,
  // which wraps to 30 as well.
  const float turned = std::fmod(before - wheel.CurrentRotation() + 360.0f, 360.0f);
  EXPECT_GT(turned, 10.0f) << "the wheel must turn; it stood at " << before;
}

TEST_F(VotingScene, TheMenuOpensItsEntrysScreenAndLightsItsIcon) {
  Boot(Build::kVotingMatch);
  WaitForCover();
  HeadlineArea& headline = *Controller().headlineArea.Get();
  EXPECT_EQ(headline.title.Get()->text, "JUGADOR DEL PARTIDO");
  EXPECT_EQ(headline.allResults.Get()->sprite, headline.allresultsActive) << "the results are in front";
  EXPECT_EQ(headline.rewards.Get()->sprite, headline.rewardsInActive);
  // Were both sprites the same, or both null, the icon checks would hold even for an icon that
  // never changes.
  EXPECT_NE(headline.rewardsActive, headline.rewardsInActive);
  // The icon and its lit sprite are pointers to members of HeadlineArea, so one loop can check
  // three different icons on the same headline object.
  struct Step {
    const char* entry;
    MotmScreen screen;
    Weak<Image> HeadlineArea::*icon;
    std::shared_ptr<Sprite> HeadlineArea::*active;
  };
  // The scene opens on the results, so starting with Rewards and ending with the results makes
  // each entry a real change of screen.
  const Step steps[] = {{"rewardsItem", MotmScreen::Rewards, &HeadlineArea::rewards, &HeadlineArea::rewardsActive},
                        {"leaderboardItem", MotmScreen::Leaderboard, &HeadlineArea::leaderboad, &HeadlineArea::leaderboardActive},
                        {"allResultsItem", MotmScreen::AllResult, &HeadlineArea::allResults, &HeadlineArea::allresultsActive}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.entry);
    Tap("menuButton");
    // The menu has to be fully unfolded before an entry in it is tapped; the alpha check below
    // confirms it.
    t->RunSeconds(0.4);
    EXPECT_FLOAT_EQ(Alpha("menuView"), 1);
    Tap(s.entry);
    t->RunSeconds(0.6);
    EXPECT_EQ(Controller().currentScreen(), s.screen);
    EXPECT_FLOAT_EQ(Alpha("menuView"), 0) << "an entry folds the menu";
    EXPECT_EQ((headline.*s.icon).Get()->sprite, headline.*s.active);
  }
  // The results' cards turn below their heading, never over it.
  GameObject* results = (*t)->Find("allresultScreen", IncludeInactive::Yes);
  ASSERT_NE(results, nullptr);
  // Looks among the direct children of the results screen only. A name that is not there is
  // reported as a failure and gives zeros, so the comparison after it means nothing in that case.
  auto bounds = [&](const char* name) {
    for (Transform* child : results->transform().Children())
      if (child->gameObject().name == name) {
        Vector2 corners[4];
        RectOf(child->gameObject()).ScreenCorners(corners);
        return std::pair{corners[0].y, corners[1].y};  // bottom, top in pixels from the bottom
      }
    ADD_FAILURE() << name;
    return std::pair{0.0f, 0.0f};
  };
  // Screen y grows upwards, so the top of the cards at or below the bottom of the heading means
  // that the two do not overlap.
  EXPECT_LE(bounds("resultsView").second, bounds("Heading").first);
}

TEST_F(VotingScene, OnAScreenTwiceAsTallAsWideTheBarTakesItsConfiguredHeight) {
  // The sample club's motm.headlineArea.positionY is 880: on a 1080 x 2160 screen the bar
  // sits at that height, its top on the screen's top edge; on 1080 x 1920 it stays put.
  for (int height : {2160, 1920}) {
    SCOPED_TRACE(height);
    Boot(Build::kVotingMatch, height);
    ASSERT_TRUE(StepUntil([&] { return Alpha("blackLoading") == 0; }));
    GameObject* bar = (*t)->Find("headlineArea", IncludeInactive::Yes);
    ASSERT_NE(bar, nullptr);
    Vector2 corners[4];
    RectOf(*bar).ScreenCorners(corners);
    EXPECT_FLOAT_EQ(corners[1].y, static_cast<float>(height)) << "the bar's top is the screen's";
    // Both heights leave the same 200 between the bar's position and half the screen: 2160 / 2 -
    // 880 and 1920 / 2 - 760. That is how the bar's top can meet the screen's edge in both rounds.
    EXPECT_FLOAT_EQ(bar->transform().LocalPosition().y, height == 2160 ? 880.0f : 760.0f);
    EXPECT_TRUE(Logged(height == 2160 ? "Aspect Ratio: 1:2" : "Aspect Ratio: 9:16"));
    t.reset();
  }
}

TEST_F(VotingScene, LiveModeOpensTheCurrentMatchAndMarksTheTutorialDone) {
  // The mode and the match are written before Boot because they decide which screen the scene
  // starts on. 0 is live mode; without the key the scene starts on the results.
  PrefKeys::game_mode.Write(*prefs, 0);
  PrefKeys::current_game.Write(*prefs, "J3");
  Boot(Build::kVotingMatch);
  ASSERT_TRUE(StepUntil([&] { return Alpha("blackLoading") == 0; }));
  t->RunSeconds(1);
  EXPECT_EQ(Controller().currentScreen(), MotmScreen::Voting);
  EXPECT_EQ(Controller().votingScreen->targetName, "J3");
  // Already marked as done although the fan has not yet seen the instructions. They still appear
  // on this run, so the mark concerns the next opening and not the current one.
  EXPECT_EQ(PrefKeys::tutorial_complete.Read(*prefs), 0);
  EXPECT_FLOAT_EQ(Alpha("votingScreen"), 1);
  EXPECT_FLOAT_EQ(Alpha("allresultScreen"), 0);
  // The very first run: the instructions lie over the voting screen until the fan leaves
  // them (after the onboarding has gone), and the next visit goes straight to the vote.
  t->RunSeconds(6);
  // The instructions are an overlay here: they are fully visible while currentScreen stays Voting,
  // both before and after they are closed.
  EXPECT_FLOAT_EQ(Alpha("instructionScreen"), 1);
  Tap("exitInstructionButton");
  t->RunSeconds(0.6);
  EXPECT_FLOAT_EQ(Alpha("instructionScreen"), 0);
  EXPECT_EQ(Controller().currentScreen(), MotmScreen::Voting);
  // Leaves the vote and opens the same match again within one player; the instructions must not
  // return.
  Controller().OnShowAllResultScreen();
  Controller().OnShowVotingScreen("J3");
  t->RunSeconds(0.6);
  EXPECT_FLOAT_EQ(Alpha("instructionScreen"), 0);
}

TEST_F(VotingScene, YesInThePrivacyPopupIsStoredByTheService) {
  Boot(Build::kVotingMatch);
  WaitForCover();
  Tap("leaderboardTab");
  t->RunSeconds(0.6);
  // The settings button is reached through the user ranking, so the taps have to come in this
  // order: leaderboard, user score, settings, then the answer in the popup.
  Tap("userscoreButton");
  t->RunSeconds(0.6);
  Tap("settingsButton");
  t->RunSeconds(0.6);
  EXPECT_FLOAT_EQ(Alpha("prefrencesPopUpScreen"), 1);
  Tap("yes");
  // The service keeps the consent under this address, so an empty one would make the query below
  // look for the wrong row.
  const std::string email = DataDispatcher::Instance()->Email;
  ASSERT_FALSE(email.empty());
  // Returns -1 while there is no row, when the query fails or when the column holds no integer.
  // The wait can therefore tell an answer not yet stored from a stored 0 or 1.
  auto visible = [&]() -> long long {
    auto rows = service->Database().Query("SELECT visible FROM voting_visibility WHERE user_email = ?1", {email});
    if (!rows || rows.Value().empty()) return -1;
    const auto* v = std::get_if<long long>(&rows.Value()[0][0]);
    return v ? *v : -1;
  };
  ASSERT_TRUE(StepUntil([&] { return visible() != -1; })) << "the consent never reached the service";
  EXPECT_EQ(visible(), 1);
  // The device keeps the answer too. The default of -1 makes a key that was never written differ
  // from a no.
  EXPECT_EQ(prefs->GetInt("share_data", -1), 1);
}

TEST_F(VotingScene, TheSeasonScenesBackKeyAndBackControlLeaveThePlayer) {
  for (bool key : {true, false}) {
    SCOPED_TRACE(key ? "back key" : "back control");
    Boot(Build::kVotingSeason);
    ASSERT_TRUE(StepUntil([&] { return Alpha("loading") == 0; }));
    t->RunSeconds(1);
    ASSERT_FALSE(t->player().QuitRequested());
    if (key) {
      // The back key is followed by a single step, in which the player has to act on it; the
      // control needs the instructions closed first.
      t->Back();
      t->player().Step();
    } else {
      Tap("exitInstructionButton");  // the instructions lie over the bar's controls
      t->RunSeconds(0.6);
      Tap("mainBackButton");
    }
    EXPECT_TRUE(t->player().QuitRequested());
    // Both rounds use the same fake host, so the second check also covers calls left over from the
    // first.
    EXPECT_TRUE(host->CallLines().empty()) << "the season scene does not hand back to the club app";
    t.reset();
  }
}

TEST_F(VotingScene, TheSeasonSceneLiftsItsOverlayShowsTheInstructionsOnceAndPollsTheFeed) {
  PrefKeys::tutorial_complete.Write(*prefs, 0);  // reset to -1 by the scene: instructions again
  Boot(Build::kVotingSeason);
  ASSERT_TRUE(StepUntil([&] { return Alpha("loading") == 0; }));
  EXPECT_FALSE(Logged("Unable to download bg image"));
  t->RunSeconds(0.6);
  auto* controller = t->player().FindObjectsOfType<CanvasControllerPots>().front();
  // The instructions lie over the voting screen.
  EXPECT_EQ(controller->currentScreen(), PotsScreen::Voting);
  EXPECT_FLOAT_EQ(Alpha("instructionScreen"), 1);
  ASSERT_NE(controller->instructions->texture, nullptr);
  EXPECT_EQ(controller->instructions->texture->Width(), 4);
  Tap("exitInstructionButton");
  t->RunSeconds(0.6);
  EXPECT_EQ(controller->currentScreen(), PotsScreen::Voting);
  EXPECT_FLOAT_EQ(Alpha("instructionScreen"), 0);
  VotingScreenPots& voting = *controller->votingScreen.Get();
  EXPECT_EQ(voting.gameID, kPlayerOfTheSeason);
  // The name comes from the season entry of kSeed and arrives with the feed, so it has to be
  // waited for and is not there as soon as the scene shows.
  ASSERT_TRUE(StepUntil([&] { return voting.targetName == "POTS"; }));
  // The feed comes again every two seconds.
  int before;
  {
    // The lock is held only for the copy. Holding it while the player runs would block the
    // observer, and with it the service's answers to the feed being counted.
    std::lock_guard lock(mutex);
    before = seasonFeeds;
  }
  // A little over two intervals of two seconds. The requests travel over HTTP and may be counted
  // slightly later than they are due, which the wait below allows for.
  t->RunSeconds(4.1);
  ASSERT_TRUE(StepUntil([&] {
    std::lock_guard lock(mutex);
    return seasonFeeds >= before + 2;
  }));
}

TEST_F(VotingScene, AStuckStartIsToldInTheFansLanguageAndARetryRecoversOnceTheServiceIsBack) {
  const std::string document = SourceFile("content/documents/kzq/shared/Unity/Motm/config.json");
  // Two ways for a start to fail: the service cannot be reached, or it answers with something that
  // is no document. The wording differs between the two, and the locale picks the language, with
  // Spanish when none is stored.
  struct Case {
    const char* what;
    const char* locale;  // nullptr: absent
    bool serviceDown, brokenDocument;
    const char* message;
    const char* retry;
    const char* exit;
  };
  const Case cases[] = {
      {"service never started", nullptr, true, false,
       "No hemos podido conectar con el club. Comprueba tu conexión e inténtalo de nuevo.", "REINTENTAR", "SALIR"},
      {"service never started, Basque", "eu-ES", true, false,
       "Ezin izan gara klubarekin konektatu. Egiaztatu konexioa eta saiatu berriro.", "SAIATU BERRIRO", "IRTEN"},
      {"broken document, English", "en-GB", false, true,
       "Voting isn't available right now. Please try again in a few minutes.", "TRY AGAIN", "EXIT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh store for each case, so the first really has no locale and later ones do not inherit
    // the one before. It has to be replaced before Boot, which hands it to the player.
    prefs = std::make_shared<MemoryPreferenceStore>();
    if (c.locale) PrefKeys::feature_locale.Write(*prefs, c.locale);
    if (c.brokenDocument) content.WriteFile("kzq/shared/Unity/Motm/config.json", "<html>maintenance</html>");
    if (c.serviceDown) {
      // Remembers the port so that StartService can bring the service back where the player
      // expects it. The service is stopped and not destroyed, because StartPlayer still asks it
      // for its address.
      config.port = service->Port();
      service->Stop();
    }
    Boot(Build::kVotingMatch);
    ASSERT_TRUE(StepUntil([&] { return Alpha("loadingError") == 1; })) << "no message for the fan";
    EXPECT_EQ(TextOf("errorMessage"), c.message);
    EXPECT_EQ(TextOf("retryButton"), c.retry);
    EXPECT_EQ(TextOf("exitButton"), c.exit);
    // The black cover stays up behind the message, so no half-built screen shows through.
    EXPECT_FLOAT_EQ(Alpha("blackLoading"), 1);
    if (c.serviceDown) {
      // Still down: the retry asks again and the message comes back.
      Tap("retryButton");
      // One frame is enough for the message to start going away. Without this check the wait below
      // could be met by the old message, and a retry that did nothing would pass.
      t->RunFrames(1);
      EXPECT_LT(Alpha("loadingError"), 1);
      ASSERT_TRUE(StepUntil([&] { return Alpha("loadingError") == 1; }));
      StartService();
    } else {
      Testing::ServeDocumentWithPictures(content, "kzq/shared/Unity/Motm/config.json", document);
    }
    // The service is back: one tap and the feature starts, on the results.
    Tap("retryButton");
    // The same player recovers here: no new Boot takes place, only the retry tap.
    ASSERT_TRUE(StepUntil([&] { return Alpha("blackLoading") == 0; })) << "the start never recovered";
    t->RunSeconds(6);
    EXPECT_FLOAT_EQ(Alpha("loadingError"), 0);
    EXPECT_EQ(Controller().currentScreen(), MotmScreen::AllResult);
    EXPECT_FLOAT_EQ(Alpha("allresultScreen"), 1);
    EXPECT_FALSE(Controller().allresultScreen->gameObject().GetComponentsInChildren<Text>().empty());
    t.reset();
    // Back to a free port for the next service start; a case that needs a fixed one sets it again.
    config.port = 0;
  }
}

TEST_F(VotingScene, AMatchListThatCannotBeHadIsToldWithTheDocumentsTextAndExitLeaves) {
  std::string document = SourceFile("content/documents/kzq/shared/Unity/Motm/config.json");
  const std::string from = "{{SERVICE_URL}}/motm/targets";
  // The document itself stays readable and only the address of the match list leads nowhere. If
  // the text were not in the document, find would return npos and replace would throw, so the test
  // cannot quietly run on an unchanged document.
  document.replace(document.find(from), from.size(), "{{SERVICE_URL}}/motm/nowhere");
  Testing::ServeDocumentWithPictures(content, "kzq/shared/Unity/Motm/config.json", document);
  PrefKeys::feature_locale.Write(*prefs, "en-US");
  Boot(Build::kVotingMatch);
  ASSERT_TRUE(StepUntil([&] { return Alpha("loadingError") == 1; }));
  // Since the document was read, its own text is used, unlike the messages of the test above,
  // where no document could be had.
  EXPECT_EQ(TextOf("errorMessage"), "Please check your internet connection");  // the document's English block
  Tap("exitButton");
  t->RunFrames(2);
  int handOffs = 0;
  for (const std::string& line : host->CallLines()) handOffs += line.find("currentActivity") != std::string::npos;
  EXPECT_EQ(handOffs, 1);
}

// The hub names the club its document names (one build serves many clubs); without the
// document the title stays empty and the log says why.
TEST_F(VotingScene, TheHubNamesTheClubOfTheClubsDocument) {
  Boot(Build::kVotingHub);
  // Can be checked at once, as the club document is read while the player is being set up, before
  // the scene boots.
  EXPECT_TRUE(t->log().ContainsSubstring("Club document unreadable"));
  t->RunFrames(2);
  EXPECT_EQ(TextOf("Title"), "");
  t.reset();
  // The file is served without restarting the service, but the player reads it only at start-up,
  // so a new one is booted. The title shows the name in capitals.
  content.WriteFile("kzq/shared/club/club.json", R"({"name": "Atletico Norte"})");
  Boot(Build::kVotingHub);
  ASSERT_TRUE(StepUntil([&] { return TextOf("Title") == "ATLETICO NORTE"; })) << TextOf("Title");
}

TEST_F(VotingScene, TheHubsBackKeyHandsBackToTheHostAsItsLeaveControlDoes) {
  // The hand-off starts with the current activity (the fake host stops there).
  auto handOffLines = [&] {
    std::vector<std::string> lines;
    for (const std::string& line : host->CallLines())
      if (line.find("currentActivity") != std::string::npos) lines.push_back(line);
    return lines;
  };
  Boot(Build::kVotingHub);
  t->RunFrames(2);
  Tap("leaveButton");
  t->RunFrames(2);
  const auto byControl = handOffLines();
  // Without this, two empty lists would compare equal at the end and prove nothing.
  ASSERT_FALSE(byControl.empty());
  t.reset();
  // The second round starts with an empty call list. The host has to be replaced before Boot,
  // which passes it to the player.
  host = std::make_shared<FakeHostBridge>();
  Boot(Build::kVotingHub);
  t->RunFrames(2);
  t->Back();
  t->RunFrames(2);
  EXPECT_EQ(handOffLines(), byControl);
}

TEST_F(VotingScene, TheMatchSceneCarriesItsTwoMarkers) {
  Boot(Build::kVotingMatch);
  t->RunFrames(1);
  const auto initiations = t->player().FindObjectsOfType<Initiation>();
  const auto whiteRects = t->player().FindObjectsOfType<WhiteRect>();
  // The counts are asserted before front() is used below, which would be undefined on an empty
  // list.
  ASSERT_EQ(initiations.size(), 1u);
  ASSERT_EQ(whiteRects.size(), 1u);
  EXPECT_EQ(initiations.front()->gameObject().name, "VotingMatch");
  EXPECT_EQ(whiteRects.front()->gameObject().name, "bgShade");
}

TEST_F(VotingScene, ThePrizesScreenShowsTheDocumentsPrizesOnlyWhileAMatchIsOpen) {
  // Every match closed: J3 ended an hour ago.
  std::string closed = kSeed;
  const std::string open = R"("startHours": -24, "endHours": 72)";
  // Moves only the end of J3, from 72 hours ahead to one hour ago. J1 ended 48 hours ago, so no
  // match remains open.
  closed.replace(closed.find(open), open.size(), R"("startHours": -24, "endHours": -1)");
  struct Case {
    const char* what;
    std::string seed;
    bool prizes;
  };
  for (const Case& c : {Case{"a match is open", kSeed, true}, Case{"every match closed", closed, false}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(data.Path() / "targets");  // no stored match list from the case before
    content.WriteFile("service/voting_season.json", c.seed);
    StartService();
    // A new recorder for each round, so that the number of opened pages counts from zero.
    browser = std::make_shared<RecordingBrowser>();
    Boot(Build::kVotingMatch);
    WaitForCover();
    Tap("rewardsTab");
    t->RunSeconds(0.6);
    ASSERT_EQ(Controller().currentScreen(), MotmScreen::Rewards);
    RewardsScreen& rewards = *Controller().rewardsScreen.Get();
    EXPECT_EQ(rewards.grandPrize->gameObject().ActiveSelf(), c.prizes);
    EXPECT_EQ(rewards.regularPrize->gameObject().ActiveSelf(), c.prizes);
    // The notice and the prizes exclude each other: exactly one side is active, depending on
    // whether a match is open.
    EXPECT_EQ(rewards.noPrizes->ActiveSelf(), !c.prizes);
    EXPECT_EQ(rewards.prizesCaption->ActiveSelf(), c.prizes);
    if (c.prizes) {
      // The document's pictures, and the page of this week's entry.
      const std::string grand = service->Url() + "/kzq/shared/Unity/Motm/img/prize_grand.png";
      ASSERT_TRUE(StepUntil([&] { return ImageDownloader::Instance()->Find(grand) != nullptr; }));
      // Once the downloader has the picture, the screen gets two more frames to take it over
      // before the textures are compared.
      t->RunFrames(2);
      EXPECT_EQ(rewards.grandPrize->GetComponent<RawImage>()->texture, ImageDownloader::Instance()->Find(grand));
      Tap("grandPrize");
      ASSERT_EQ(browser->Opened().size(), 1u);
      EXPECT_EQ(browser->Opened().front(), service->Url() + "/kzq/shared/club/premios.html");
    }
    t.reset();
  }
}

// Needs neither service nor player, as RewardsFromDocument works on the document and a day alone.
// The entries are deliberately out of date order: the one that counts is the latest that is not
// after the day.
TEST(VotingRewards, ThisWeeksEntryGivesThePagesAndTheDocumentThePictures) {
  Motm motm;
  motm.rewardsGrandPrize = "grand.png";
  motm.rewardsRegularPrize = "regular.png";
  motm.rewards = {{"2024-09-08", "r2", "g2"}, {"2024-09-01", "r1", "g1"}, {"2024-09-15", "r3", "g3"}};
  struct Case {
    const char* day;
    const char* grandPage;
  };
  // The day before the first entry has no page; 2024-09-14 still belongs to the entry of the 8th
  // and gives g2; a day long after the last entry keeps g3. The pictures are the same for all
  // four, even without an entry.
  for (const Case c : {Case{"2024-08-31", ""}, Case{"2024-09-01", "g1"}, Case{"2024-09-14", "g2"}, Case{"2027-01-03", "g3"}}) {
    SCOPED_TRACE(c.day);
    const RewardsDataModel model = RewardsFromDocument(motm, c.day);
    EXPECT_EQ(model.GrandPrize, "grand.png");
    EXPECT_EQ(model.RegularPrize, "regular.png");
    EXPECT_EQ(model.grandPrizeUrl, c.grandPage);
  }
}

TEST_F(VotingScene, APrizeTheServiceReportsShowsOnceOpensItsPageUnlessNoopAndResetsOnClose) {
  // The fan picked the winners of the two closed matches; each carries a prize.
  const std::string id = DeviceUniqueIdentifier(data.Path().string()).Value();
  std::string seed = kSeed;
  // The text ends with the brace that closes J1. The replacement closes J1 itself after adding a
  // prize, and then appends J2, whose own closing brace takes the place of the one removed.
  const std::string j1 = R"("votes": {"7": 5}})";
  seed.replace(seed.find(j1), j1.size(),
               R"("votes": {"7": 5}, "prize": {"prizeUrl": "{{SERVICE_URL}}/p/shirt.png",
                   "prizeClickthroughUrl": "{{SERVICE_URL}}/kzq/shared/club/premios.html"}},
                  {"targetName": "J2", "homeTeam": "PEN", "awayTeam": "DMV", "startHours": -48, "endHours": -30,
                   "players": ["7", "9"], "votes": {"9": 3},
                   "prize": {"prizeUrl": "{{SERVICE_URL}}/p/ball.png", "prizeClickthroughUrl": "https://club.test/NOOP"}})");
  // The end of the season list together with the end of the whole seed. It is searched from the
  // back, so the "fans" block is added at the top level and not inside an earlier list.
  const std::string end = R"(}]
})";
  seed.replace(seed.rfind(end), end.size(),
               R"(}],
  "fans": [{"userName": ")" + id + R"(", "userEmail": ")" + id + R"(", "sessionId": ")" + id +
                   R"(", "votes": {"J1": "7", "J2": "9"}}]
})");
  content.WriteFile("service/voting_season.json", seed);
  content.WriteFile("p/shirt.png", TinyPng({200, 30, 30, 255}));
  content.WriteFile("p/ball.png", TinyPng({30, 200, 30, 255}));
  content.WriteFile("pqx/shared/pqx_dmv/images/fisk_predictor/team_loading.png", TinyPng());
  StartService();
  // The votes are needed on both sides: in the seed as the service's record of this fan, and here
  // as what the device remembers having voted.
  prefs->SetString(PrefKeys::VoteKey("J1"), "7");
  prefs->SetString(PrefKeys::VoteKey("J2"), "9");
  Boot(Build::kVotingMatch);
  ASSERT_TRUE(StepUntil([&] { return Alpha("blackLoading") == 0; }));
  // Not over the onboarding: it waits for the splash to go.
  t->RunSeconds(2);
  EXPECT_FLOAT_EQ(Alpha("prizePopup"), 0);
  PrizePopupView& popup = *PrizePopupView::Instance();
  RawImage& picture = *popup.prizeImage->GetComponent<RawImage>();
  struct Step {
    const char* target;
    const char* picture;
    size_t pagesAfterTap;
  };
  // J1 opens its page, which makes one in total. J2's page is a NOOP, so the total stays at 1
  // after its tap.
  for (const Step s : {Step{"J1", "/p/shirt.png", 1}, Step{"J2", "/p/ball.png", 1}}) {
    SCOPED_TRACE(s.target);
    // The second prize comes up by itself once the first one is closed; nothing in the loop asks
    // for it.
    ASSERT_TRUE(StepUntil([&] { return Alpha("prizePopup") == 1; })) << "the prize never showed";
    EXPECT_EQ(popup.title->text, "Premios de la semana");  // the document's Spanish title
    EXPECT_EQ(popup.model.target, s.target);
    EXPECT_EQ(popup.matchTitle->text, s.target);  // the seed's matches carry no title
    ASSERT_TRUE(StepUntil([&] { return picture.texture == ImageDownloader::Instance()->Find(service->Url() + s.picture); }));
    Tap("prizeImage");
    EXPECT_EQ(browser->Opened().size(), s.pagesAfterTap);  // a NOOP page is not opened
    // The mark is already set while the popup is still open, so a player that ends before the fan
    // closes it would not show the prize again.
    EXPECT_EQ(prefs->GetInt(PrefKeys::PrizeShownKey(s.target), 0), 1);
    Tap("closePrizeButton");
    // Long enough for the popup to fade, but short enough to look before the next one: after J1
    // closes, J2's prize comes up in the same popup.
    t->RunSeconds(0.27);
    EXPECT_FLOAT_EQ(Alpha("prizePopup"), 0);
    EXPECT_EQ(picture.texture, popup.defaultPrizeTex) << "the next prize must not show this one";
  }
  ASSERT_EQ(browser->Opened().size(), 1u);
  EXPECT_EQ(browser->Opened().front(), service->Url() + "/kzq/shared/club/premios.html");
  // The next visit: both were shown, neither comes again.
  t.reset();
  Boot(Build::kVotingMatch);
  ASSERT_TRUE(StepUntil([&] { return Alpha("blackLoading") == 0; }));
  // Longer than the six seconds other tests allow for the onboarding, so a prize that was going to
  // return would have had its chance. The preferences were kept between the two players, and with
  // them the shown marks.
  t->RunSeconds(8);
  EXPECT_FLOAT_EQ(Alpha("prizePopup"), 0);
}

TEST(VotingRanking, EachNumberSaysWhatItCountsInTheFansLanguage) {
  struct Case {
    ScoreKind kind;
    int count;
    const char* code;
    const char* unit;
  };
  // Only a count of 1 takes the singular, so 0 is plural, as in "punts". Basque has the same
  // "aldiz MVP" for a count of 2. An unknown code such as "fr" and an empty one both fall back to
  // Spanish.
  const Case cases[] = {
      {ScoreKind::Points, 1, "es", "punto"},          {ScoreKind::Points, 12, "es", "puntos"},
      {ScoreKind::Points, 0, "ca", "punts"},          {ScoreKind::Points, 1, "eu", "puntu"},
      {ScoreKind::Points, 3, "en", "points"},         {ScoreKind::Points, 2, "fr", "puntos"},
      {ScoreKind::MvpAwards, 1, "es", "vez MVP"},     {ScoreKind::MvpAwards, 4, "ca", "cops MVP"},
      {ScoreKind::MvpAwards, 2, "eu", "aldiz MVP"},   {ScoreKind::MvpAwards, 1, "en", "time MVP"},
      {ScoreKind::MvpAwards, 5, "", "veces MVP"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScoreUnit(c.kind, c.count, c.code), c.unit) << c.code << " " << c.count;
}

TEST_F(VotingScene, TheRankingsShowTheirUnitsInTheFansLanguage) {
  std::string seed = kSeed;
  const std::string end = R"(}]
})";
  // Adds one fan who shares her score and voted for player 7 in J1, the match that player won.
  // That single correct vote is the 1 expected in the user row.
  seed.replace(seed.rfind(end), end.size(), R"(}],
  "fans": [{"userName": "Ane L.", "userEmail": "ane@fans", "sessionId": "s-ane", "share": true, "votes": {"J1": "7"}}]
})");
  content.WriteFile("service/voting_season.json", seed);
  StartService();
  PrefKeys::feature_locale.Write(*prefs, "ca-ES");
  Boot(Build::kVotingMatch);
  WaitForCover();
  Tap("leaderboardTab");
  // Marín won J1 and shares the open match (nobody voted yet) with Goikoetxea.
  auto rowText = [&](const char* row, const char* label) {
    GameObject* r = (*t)->Find(row, IncludeInactive::Yes);
    // Searches only the row's direct children. A missing row gives an empty list, so the result is
    // "(none)" and a wait simply goes on until the rows are there.
    for (Transform* child : r ? r->transform().Children() : std::vector<Transform*>{})
      if (child->gameObject().name == label) return child->gameObject().GetComponent<Text>()->text;
    return std::string("(none)");
  };
  ASSERT_TRUE(StepUntil([&] { return rowText("playerRow2", "score") == "1"; }));
  EXPECT_EQ(rowText("playerRow1", "score"), "2");
  // Scores 2 and 1 check the plural and the singular of the same unit side by side.
  EXPECT_EQ(rowText("playerRow1", "scoreUnit"), "cops MVP");
  EXPECT_EQ(rowText("playerRow2", "scoreUnit"), "cop MVP");
  Tap("userscoreButton");
  ASSERT_TRUE(StepUntil([&] { return rowText("userRow", "playerName") == "Ane L."; }));
  EXPECT_EQ(rowText("userRow", "score"), "1");
  EXPECT_EQ(rowText("userRow", "scoreUnit"), "punt");
}

TEST_F(VotingScene, ANewMatchListMovesTheVoteToTheResultsOnlyWhileAMatchIsLive) {
  std::string closed = kSeed;
  const std::string open = R"("startHours": -24, "endHours": 72)";
  closed.replace(closed.find(open), open.size(), R"("startHours": -24, "endHours": -1)");
  struct Case {
    const char* what;
    std::string seed;
    MotmScreen after;
  };
  for (const Case& c : {Case{"a match is live", kSeed, MotmScreen::AllResult}, Case{"none is", closed, MotmScreen::Voting}}) {
    SCOPED_TRACE(c.what);
    // The data directory outlives the player, so the list stored in the previous round would
    // otherwise be shown first in this one.
    std::filesystem::remove(data.Path() / "targets");
    content.WriteFile("service/voting_season.json", c.seed);
    StartService();
    prefs = std::make_shared<MemoryPreferenceStore>();
    PrefKeys::game_mode.Write(*prefs, 0);
    PrefKeys::current_game.Write(*prefs, "J3");
    // With the tutorial marked as done, the vote opens without the instructions over it.
    PrefKeys::tutorial_complete.Write(*prefs, 0);
    Boot(Build::kVotingMatch);
    WaitForCover();
    // Both rounds start on the vote, also when the match has closed; only what the new list does
    // to it differs.
    ASSERT_EQ(Controller().currentScreen(), MotmScreen::Voting);
    EXPECT_FLOAT_EQ(Alpha("votingScreen"), 1);
    int lists = 0;
    Subscription s = DataDispatcher::Instance()->TargetDataModelReceived.Subscribe([&](const TargetsDataModel&) { ++lists; });
    Controller().RefreshData();
    // The scene's own refresh may bring one more list meanwhile; either moves the vote.
    ASSERT_TRUE(StepUntil([&] { return lists >= 1; }));
    t->RunSeconds(0.6);
    EXPECT_EQ(Controller().currentScreen(), c.after);
    // Exactly one of the two screens may be visible after the move, so both alphas are checked
    // against the same expectation.
    EXPECT_FLOAT_EQ(Alpha("allresultScreen"), c.after == MotmScreen::AllResult ? 1 : 0);
    EXPECT_FLOAT_EQ(Alpha("votingScreen"), c.after == MotmScreen::Voting ? 1 : 0);
    t.reset();
  }
}

TEST_F(VotingScene, BackOnTheInstructionScreenDoesNothing) {
  PrefKeys::game_mode.Write(*prefs, 0);
  PrefKeys::current_game.Write(*prefs, "J3");
  PrefKeys::tutorial_complete.Write(*prefs, 0);
  prefs->SetInt("J3", 1);  // a flag under the match's name opens the instructions with it
  Boot(Build::kVotingMatch);
  WaitForCover();
  // Here the instructions are the current screen, opened through the flag under the match's name,
  // and not an overlay on Voting as on the very first run.
  ASSERT_EQ(Controller().currentScreen(), MotmScreen::Instruction);
  EXPECT_FLOAT_EQ(Alpha("instructionScreen"), 1);
  Tap("mainBackButton");
  t->RunSeconds(0.6);
  EXPECT_EQ(Controller().currentScreen(), MotmScreen::Instruction);
  EXPECT_FLOAT_EQ(Alpha("instructionScreen"), 1);
  for (const std::string& line : host->CallLines()) EXPECT_EQ(line.find("currentActivity"), std::string::npos) << line;
}

TEST_F(VotingScene, TheMenusTwoSceneItemsOpenTheSeasonVoteAndTheHub) {
  struct Case {
    const char* item;
    int scene;
  };
  for (const Case c : {Case{"seasonItem", Build::kVotingSeason}, Case{"hubItem", Build::kVotingHub}}) {
    SCOPED_TRACE(c.item);
    Boot(Build::kVotingMatch);
    WaitForCover();
    Tap("menuButton");
    t->RunSeconds(0.4);
    Tap(c.item);
    t->RunFrames(2);
    // Two frames after the tap the other scene must already be the active one. It belongs to the
    // same player, which is why StartPlayer registers all three.
    EXPECT_EQ(t->player().scenes().ActiveScene().buildIndex, c.scene);
    t.reset();
  }
}

TEST_F(VotingScene, TheSeasonVoteStuckWithoutItsServiceRecoversOnRetry) {
  // The port is kept and the service is stopped without being destroyed, since the player still
  // takes its address from it and must find the restarted one there.
  config.port = service->Port();
  service->Stop();
  PrefKeys::feature_locale.Write(*prefs, "ca-ES");
  Boot(Build::kVotingSeason);
  ASSERT_TRUE(StepUntil([&] { return Alpha("loadingError") == 1; })) << "no message for the fan";
  EXPECT_EQ(TextOf("errorMessage"), "No hem pogut connectar amb el club. Comprova la connexió i torna-ho a provar.");
  EXPECT_EQ(TextOf("retryButton"), "REINTENTA");
  StartService();
  Tap("retryButton");
  // The loading cover and the message each fade out on their own.
  ASSERT_TRUE(StepUntil([&] { return Alpha("loading") == 0 && Alpha("loadingError") == 0; }))
      << "the season vote never started, or the message stayed";
  auto* controller = t->player().FindObjectsOfType<CanvasControllerPots>().front();
  EXPECT_EQ(controller->currentScreen(), PotsScreen::Voting);
  config.port = 0;
}

}  // namespace

// Two fans' voting scenes in one process, stepped in turn: each player's controller,
// dispatcher and picture tables are its own (the dispatcher's and the downloader's
// tables, both called UltimateHeadshotLookup(), stay apart too).
TEST_F(VotingScene, TwoPlayersInOneProcessEachKeepTheirOwnControllerAndPictures) {
  // Each player has its own save directory, while prefs, host and browser are shared by both. The
  // fixture's t stays empty in this test, so helpers that go through it, such as Alpha and Tap,
  // cannot be used.
  Testing::TempDir otherSaves{"terrace-voting-scene-data-b"};
  auto a = StartPlayer(Build::kVotingMatch, 1920, data);
  auto b = StartPlayer(Build::kVotingMatch, 1920, otherSaves);
  // A cover that is not there yet counts as covering, so the loop below keeps stepping until it
  // exists and has faded to 0.
  auto covered = [](Testing::TestPlayer& p) {
    GameObject* g = p->Find("blackLoading", IncludeInactive::Yes);
    CanvasGroup* group = g ? g->GetComponent<CanvasGroup>() : nullptr;
    return !group || group->alpha != 0;
  };
  const std::string headshot = service->Url() + "/h/07.png";
  auto pictured = [&](Testing::TestPlayer& p) {
    // The static accessors answer for the player whose state is in scope. Without this the lookup
    // would not be tied to p.
    StateScope inside(p->state());
    return DataDispatcher::UltimateHeadshotLookup().contains(headshot);
  };
  // The players take turns frame by frame, so anything they shared by mistake would get mixed up
  // here. The sleep gives the real downloads time to arrive, and the 3000 rounds bound the wait;
  // the two assertions after it tell which part was missing.
  for (int frame = 0; frame < 3000 && (covered(*a) || covered(*b) || !pictured(*a) || !pictured(*b)); ++frame) {
    a->player().Step();
    b->player().Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(covered(*a) || covered(*b)) << "a cover never lifted";
  ASSERT_TRUE(pictured(*a) && pictured(*b)) << "a headshot never arrived";

  // Addresses noted while a player's state is in scope, so they can be compared outside it. The
  // headshot is held by a shared_ptr and stays valid even after its player has ended.
  struct Seen {
    CanvasController* controller;
    bool ownController, ownDispatcher;
    TextureTable* table;
    TextureTable* downloaderTable;
    std::shared_ptr<Texture> headshot;
  };
  auto look = [&](Testing::TestPlayer& p) {
    StateScope inside(p->state());
    // at() throws when the headshot is missing, so this may only run after both players are known
    // to have it.
    return Seen{CanvasController::Instance(),
                CanvasController::Instance() == p->FindObjectOfType<CanvasController>(IncludeInactive::Yes),
                DataDispatcher::Instance() && DataDispatcher::Instance() == p->FindObjectOfType<DataDispatcher>(IncludeInactive::Yes),
                &DataDispatcher::UltimateHeadshotLookup(), &MotmSubmodule::ImageDownloader::UltimateHeadshotLookup(),
                DataDispatcher::UltimateHeadshotLookup().at(headshot)};
  };
  const Seen seenA = look(*a), seenB = look(*b);
  EXPECT_TRUE(seenA.ownController && seenA.ownDispatcher);
  EXPECT_TRUE(seenB.ownController && seenB.ownDispatcher);
  EXPECT_NE(seenA.controller, seenB.controller);
  EXPECT_NE(seenA.table, seenB.table);
  EXPECT_NE(seenA.table, seenA.downloaderTable);
  EXPECT_NE(seenA.headshot, seenB.headshot) << "each player decodes and keeps its own picture";

  // A picture the first player takes in is not the second one's, also after frames of both.
  {
    // The scope closes with its block, so the frames that follow run with neither player's state
    // held open by the test.
    StateScope inside(a->player().state());
    DataDispatcher::UltimateHeadshotLookup()["http://pictures.test/only-a.png"] = std::make_shared<Texture>(1, 1);
  }
  for (int i = 0; i < 3; ++i) {
    a->player().Step();
    b->player().Step();
  }
  {
    StateScope inside(b->player().state());
    EXPECT_FALSE(DataDispatcher::UltimateHeadshotLookup().contains("http://pictures.test/only-a.png"));
  }
  // The second player's end leaves the first one's controller and pictures.
  b.reset();
  // Looks at the first player again after the second has gone: the same controller and the same
  // texture object, not merely equal ones. Of the earlier snapshots only seenA is used from here
  // on, as the raw pointers in seenB refer to a player that has ended.
  const Seen afterB = look(*a);
  EXPECT_EQ(afterB.controller, seenA.controller);
  EXPECT_EQ(afterB.headshot, seenA.headshot);
}
