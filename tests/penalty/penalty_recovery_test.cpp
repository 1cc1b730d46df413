// The penalty game as a fan meets its rough edges, with taps, swipes and the back key
// through the player's event system: a start that fails (the service down and started
// late, a broken or missing document, a missing picture) says why in the fan's language,
// keeps the request's own words in the log and reaches the menu after a retry; the back
// key on every panel; the game-over card's reason and best score; a signed-out player on
// the leaderboard; the tutorial's skip and its stands; the shared card's club and text.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "penalty/panels.h"
#include "penalty/penalty_config.h"
#include "penalty/penalty_texts.h"
#include "penalty/share_card.h"
#include "penalty/share_card_art.h"
#include "tests/penalty/penalty_fixture.h"

using namespace Terrace;
using namespace Penalty;
using Terrace::Testing::PenaltySceneTest;

namespace {

constexpr const char* kPicture = "kzq/shared/penaltygame/img/pause.png";

class PenaltyRecovery : public PenaltySceneTest {
 protected:
  // The service stopped; the same address answers again after StartServiceAgain().
  void StopService() {
    port_ = std::stoi(service->Url().substr(service->Url().rfind(':') + 1));
    service->Stop();
  }
  void StartServiceAgain() {
    Service::ServiceConfig config;
    config.contentRoot = content.Path().string();
    config.logRequests = false;
    config.port = port_;
    config.secrets.penalty = Testing::kTestPenaltySecret;
    service = std::make_unique<Service::GameService>(config);
    Service::RegisterPenaltyRoutes(*service);
    ASSERT_TRUE(service->Start().Ok());
  }
  bool ErrorShown() { return Active("retryButton") && Active("loadingLeaveButton") && Active("loadingPanel"); }

 private:
  int port_ = 0;
};

}  // namespace

// Each way a start fails, in another of the four languages: the message is the fan's and
// never the request's, the log keeps the request's words, a retry with the fault still
// there fails the same way, and once it is mended a retry reaches the menu in the same run.
TEST_F(PenaltyRecovery, AFailedStartSaysWhyInTheFansLanguageAndARetryReachesTheMenu) {
  struct Case {
    const char* fault;
    const char* locale;
    const char* language;  // the built-in texts it reads
    bool connection;      // the service did not answer (else: what it gave is unusable)
    const char* logLine;  // what the log keeps
  };
  const Case cases[] = {
      {"the service is down", "es-ES", "es", true, "Couldn't connect to server"},
      {"the document is broken", "ca-ES", "ca", false, "Model is null"},
      {"the document is missing", "eu-ES", "eu", false, "HTTP/1.1 404 Not Found"},
      {"a picture is missing", "en-GB", "en", false, "HTTP/1.1 404 Not Found - "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    PrefKeys::feature_locale.Write(*prefs, c.locale);
    const std::string fault = c.fault;
    std::function<void()> mend;
    if (fault == "the service is down") {
      StopService();
      mend = [&] { StartServiceAgain(); };
    } else if (fault == "the document is broken") {
      content.WriteFile(Testing::kSamplePenaltyDocument, "{\"penalty\": {\"totalNumberOfImages\": ");
      mend = [&] { WriteDocument(sampleDocument); };
    } else if (fault == "the document is missing") {
      std::filesystem::remove(content.Path() / Testing::kSamplePenaltyDocument);
      mend = [&] { WriteDocument(sampleDocument); };
    } else {
      std::filesystem::remove(content.Path() / kPicture);
      mend = [&] { content.WriteFile(kPicture, Testing::TinyPng(200)); };
    }
    const PenaltyTexts& words = BuiltInTexts(c.language);
    const std::string message = c.connection ? words.connectionError : words.loadError;
    Boot();
    ASSERT_TRUE(StepUntil([&] { return ErrorShown(); })) << LogTail();
    EXPECT_EQ(LabelText("loadingText"), message);
    EXPECT_EQ(Object("retryButton")->GetComponentInChildren<Text>()->text, words.retry);
    EXPECT_EQ(Object("loadingLeaveButton")->GetComponentInChildren<Text>()->text, words.leave);
    EXPECT_TRUE(t->log().ContainsSubstring(c.logLine)) << LogTail();
    EXPECT_FALSE(MenuShown());

    // Still broken: the retry fetches again and fails the same way.
    TapNamed("retryButton");
    EXPECT_EQ(t->log().Count("Retrying the start"), 1u);
    ASSERT_TRUE(StepUntil([&] { return ErrorShown(); })) << LogTail();
    EXPECT_EQ(LabelText("loadingText"), message);

    mend();
    TapNamed("retryButton");
    ASSERT_TRUE(StepUntil([&] { return MenuShown(); })) << LogTail();
    EXPECT_FALSE(Active("retryButton"));
    EXPECT_TRUE(Active("playButton"));
    ASSERT_TRUE(Penalty::Config::Instance()->ConfigModel);
  }
}

// A document that counts more pictures than it names still opens once every picture it
// names is in.
TEST_F(PenaltyRecovery, ATooHighPictureCountReachesTheMenuOnceEveryPictureIsIn) {
  std::string document = sampleDocument;
  const std::string count = "\"totalNumberOfImages\": 41";
  ASSERT_NE(document.find(count), std::string::npos);
  document.replace(document.find(count), count.size(), "\"totalNumberOfImages\": 1000");
  WriteDocument(document);
  Boot();
  ASSERT_TRUE(StepUntil([&] { return MenuShown(); })) << LogTail();
  EXPECT_FALSE(Active("retryButton"));
  EXPECT_TRUE(t->log().ContainsSubstring("All pictures in"));
}

// The back key as a fan expects it on each panel, and on the menu the way back to the
// club's app by the host hand-off, with no request left behind and the best score kept.
TEST_F(PenaltyRecovery, TheBackKeyPausesResumesReturnsToTheMenuAndLeavesFromIt) {
  host = std::make_shared<Testing::ClubAppBridge>();
  BootToMenu();
  struct Step {
    const char* tap;    // the fan's tap first ("" none; "wide" a missed shot)
    const char* shown;  // the panel before the back key
    const char* after;  // the panel after it
  };
  const Step steps[] = {
      {"playButton", "gamePanel", "pausePanel"},
      {"", "pausePanel", "gamePanel"},
      {"wide", "gameOverPanel", "mainMenu"},
      {"tutorialButton", "tutorialPanel", "pausePanel"},
      {"", "pausePanel", "tutorialPanel"},
      {"tutorialPauseButton", "pausePanel", "tutorialPanel"},
      {"", "tutorialPanel", "pausePanel"},
      {"pauseExitButton", "mainMenu", ""},  // the tap alone
      {"leaderboardButton", "leaderboard", "mainMenu"},
      {"settingsButton", "settings", "mainMenu"},
      {"playButton", "gamePanel", ""},
      {"wide", "gameOverPanel", ""},
      {"shareButton", "sharePanel", "gameOverPanel"},
      {"", "gameOverPanel", "mainMenu"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.tap) + " then back on " + step.shown);
    if (std::string(step.tap) == "wide") {
      SwipeWide();
    } else if (*step.tap) {
      TapNamed(step.tap);
    }
    ASSERT_TRUE(Active(step.shown));
    if (!*step.after) continue;
    t->Back();
    t->RunFrames(2);
    EXPECT_TRUE(Active(step.after));
    EXPECT_FALSE(Active(step.shown));
  }
  EXPECT_FALSE(host->Printed("host: quitUnityActivity"));
  PrefKeys::rbw_soccergame_hs.Write(*prefs, 0);
  ScoreSystem::share()->DetermineResult(true, Area::Normal);  // a best of 1 in this run, to be kept
  t->Back();
  t->RunFrames(2);
  EXPECT_TRUE(host->Printed("host: quitUnityActivity on com.quillon.kzqmvp.UnityDispatcherActivity"));
  EXPECT_EQ(PrefKeys::scene_id.Read(*prefs), -1);
  EXPECT_EQ(PrefKeys::rbw_soccergame_hs.Read(*prefs), 1);
}

// From the error, both the back key and the way-out button hand the player back.
TEST_F(PenaltyRecovery, FromTheErrorTheBackKeyAndTheWayOutLeaveForTheClubApp) {
  StopService();
  for (const bool key : {true, false}) {
    SCOPED_TRACE(key ? "back key" : "way out");
    host = std::make_shared<Testing::ClubAppBridge>();
    PrefKeys::scene_id.Write(*prefs, 7);
    Boot();
    ASSERT_TRUE(StepUntil([&] { return ErrorShown(); }));
    if (key) {
      t->Back();
      t->RunFrames(2);
    } else {
      TapNamed("loadingLeaveButton");
    }
    EXPECT_TRUE(host->Printed("host: quitUnityActivity on com.quillon.kzqmvp.UnityDispatcherActivity"));
    EXPECT_EQ(PrefKeys::scene_id.Read(*prefs), -1);
  }
}

// The game-over card says why the game ended and shows the fan's best: the device's
// record when this run did not beat it, else the news of a new record.
TEST_F(PenaltyRecovery, TheGameOverCardSaysWhyAndShowsTheFansBest) {
  struct Case {
    const char* locale;
    const char* language;  // the built-in texts it reads
    int stored;     // the device's record before the game
    bool goalFirst; // a goal before the miss
    std::string best, record;
  };
  const PenaltyTexts& es = BuiltInTexts("es");
  const PenaltyTexts& en = BuiltInTexts("en");
  const Case cases[] = {
      {"es-ES", "es", 0, false, es.bestScore + "  0", ""},
      {"es-ES", "es", 7, true, es.bestScore + "  7", ""},
      {"en-GB", "en", 0, true, "", en.newRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " stored " + std::to_string(c.stored));
    PrefKeys::feature_locale.Write(*prefs, c.locale);
    BootToMenu();  // (the run before stores its best as it quits)
    PrefKeys::rbw_soccergame_hs.Write(*prefs, c.stored);
    TapNamed("playButton");
    if (c.goalFirst) {
      SwipeAtTheGoal();
      ASSERT_EQ(ScoreSystem::share()->UserScore(), 1);
    }
    SwipeWide();
    ASSERT_TRUE(Active("gameOverPanel"));
    t->RunFrames(1);
    const PenaltyTexts& words = BuiltInTexts(c.language);
    EXPECT_EQ(LabelText("GameOverReason"), words.noLives);
    const std::string ending = LabelText("GameOverEnding");
    if (!c.goalFirst) {
      EXPECT_EQ(ending, words.wide);  // the first shot has no keeper, no wall
    } else {
      EXPECT_TRUE(ending == words.wide || ending == words.saved || ending == words.post) << ending;
    }
    EXPECT_EQ(LabelText("GameOverBest"), c.best);
    EXPECT_EQ(LabelText("GameOverRecord"), c.record);
  }
}

// A fan who was not signed in scores as "# ###" (the profile's defaults); the leaderboard
// names that row a guest, in the fan's language.
TEST_F(PenaltyRecovery, ASignedOutPlayerIsAGuestOnTheLeaderboard) {
  for (const auto& key : {PrefKeys::user_firstname, PrefKeys::user_lastname, PrefKeys::user_email})
    prefs->DeleteKey(key.name);
  PrefKeys::feature_locale.Write(*prefs, "ca-ES");
  BootToMenu();
  TapNamed("playButton");
  SwipeAtTheGoal();
  ASSERT_TRUE(StepUntil([&] { return !StoredGoals().empty(); }));
  EXPECT_EQ(StoredGoals().front().userName, "# ###");
  TapNamed("gamePauseButton");
  TapNamed("pauseExitButton");
  TapNamed("leaderboardButton");
  auto rows = [&] {
    std::vector<std::string> names;
    for (Text* text : Object("LeaderboardList")->GetComponentsInChildren<Text>())
      if (text->gameObject().name == "Name" && !text->text.empty()) names.push_back(text->text);
    return names;
  };
  ASSERT_TRUE(StepUntil([&] { return !rows().empty(); })) << LogTail();
  const std::vector<std::string> names = rows();
  EXPECT_EQ(names.front(), "1. " + BuiltInTexts("ca").guestPlayer);
  for (const auto& name : names) EXPECT_EQ(name.find('#'), std::string::npos) << name;
}

// The leaderboard's request fails: the fan reads why instead of "Cargando..." for ever,
// and a tab fetches again.
TEST_F(PenaltyRecovery, ALeaderboardThatDoesNotComeSaysSoAndATabFetchesAgain) {
  BootToMenu();
  StopService();
  TapNamed("leaderboardButton");
  ASSERT_TRUE(StepUntil([&] { return LabelText("LoadingTextObject") == BuiltInTexts("es").leaderboardError; }));
  EXPECT_TRUE(Active("LoadingTextObject"));
  StartServiceAgain();
  TapNamed("allTimeButton");
  ASSERT_TRUE(StepUntil([&] { return !Active("LoadingTextObject"); })) << LogTail();
}

// The tutorial's skip starts a fresh game at once; while the tutorial hides the crowd the
// stands show empty seats, never bare concrete.
TEST_F(PenaltyRecovery, TheTutorialCanBeSkippedAndItsStandsHaveSeats) {
  BootToMenu();
  GameObject* crowd = Shoot::share()->StadiumCrowd.Get();
  GameObject* seats = Object("EmptySeats");
  ASSERT_TRUE(crowd && seats);
  EXPECT_TRUE(crowd->ActiveInHierarchy());
  EXPECT_FALSE(seats->ActiveInHierarchy());
  TapNamed("tutorialButton");
  ASSERT_TRUE(Shoot::share()->IsInTutorial());
  EXPECT_FALSE(crowd->ActiveInHierarchy());
  EXPECT_TRUE(seats->ActiveInHierarchy());
  EXPECT_EQ(Object("skipTutorialButton")->GetComponentInChildren<Text>()->text,
            BuiltInTexts("es").skipTutorial);
  const std::string sessionBefore = GameLogic::share()->GetSessionID();

  TapNamed("skipTutorialButton");
  EXPECT_TRUE(Active("gamePanel"));
  EXPECT_FALSE(Active("tutorialPanel"));
  EXPECT_FALSE(Shoot::share()->IsInTutorial());
  EXPECT_TRUE(crowd->ActiveInHierarchy());
  EXPECT_FALSE(seats->ActiveInHierarchy());
  EXPECT_NE(GameLogic::share()->GetSessionID(), sessionBefore);
  // The first shot is the game's: it counts.
  SwipeAtTheGoal();
  EXPECT_EQ(ScoreSystem::share()->ShotsCount(), 1);
  EXPECT_EQ(ScoreSystem::share()->UserScore(), 1);
}

// The shared card carries the club's crest and name from the document, and the text that
// goes with it is the document's (or the built-in one) for the fan's language.
TEST_F(PenaltyRecovery, TheSharedCardCarriesTheClubAndItsText) {
  for (const char* locale : {"es-ES", "en-GB"}) {
    SCOPED_TRACE(locale);
    PrefKeys::feature_locale.Write(*prefs, locale);
    const size_t before = sheet->Entries().size();
    BootToMenu();
    TapNamed("playButton");
    SwipeAtTheGoal();
    SwipeWide();
    ASSERT_TRUE(Active("gameOverPanel"));
    TapNamed("shareButton");
    EXPECT_EQ(LabelText("shareClubName"), "CF Marisma");
    auto* crest = Object("shareCrest")->GetComponent<Image>();
    const auto logo = Penalty::ImageDownloader::SeverAssets().at(Penalty::Config::Instance()->Model().penalty.logo);
    ASSERT_TRUE(crest->sprite);
    EXPECT_EQ(crest->sprite->texture, logo);
    TapNamed("shareNowButton");
  // The picture is encoded on a worker: the sheet has it a few frames later.
    ASSERT_TRUE(StepUntil([&] { return sheet->Entries().size() > before; }));
    ASSERT_EQ(sheet->Entries().size(), before + 1);
    const std::string& text = sheet->Entries().back().text;
    const std::string expected =
        std::string(locale) == "es-ES"
            ? "¡He marcado 1 gol en la tanda de penaltis del CF Marisma! Mi mejor marca: 1. ¿Te atreves a superarme? "
              "#SomosMarisma"
            : std::string("I scored 1 goal in the CF Marisma penalty shoot-out! My best: 1. Can you beat me? #SomosMarisma");
    EXPECT_EQ(text, expected);
    // The crest is painted at the head of the card (the fixture's crest is one colour).
    const Texture& card = *Penalty::ShareCardScreen::share()->art.Get()->Picture();
    const Color32 colour = logo->GetPixel(logo->Width() / 2, logo->Height() / 2);
    EXPECT_EQ(card.GetPixel(ShareCardArt::kSize / 2, 56 + 105), colour);
  }
}
