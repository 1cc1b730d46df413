// The voting screens in the headless player: the language blocks and their fallbacks,
// the leaderboard's player rows (at most ten) and user rows (scrolling only past five,
// bold not sticking to a reused row), the preferences popup never asked and answered No
// on a key that is not a consent key, and the consent request it signs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "platform/http/fake_http_client.h"
#include "platform/http/http_client.h"
#include "platform/preference_store.h"
#include "platform/settings.h"
#include "tests/support/test_player.h"
#include "platform/http/background_request.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/scene/scene_parts.h"
#include "voting/screens/language_manager.h"
#include "voting/screens/leaderboard_permission.h"
#include "voting/screens/leaderboard_screen.h"
#include "voting/screens/preferences_popup.h"

namespace {

using namespace Terrace;
using namespace MotmSubmodule;

// Feeds the voting screens through their events and click handlers and reads the result from their
// components, the preference store and a fake HTTP client. The base fixture provides store,
// settings and client before a screen exists; the derived ones put a screen together in Build,
// wire its references and run frames before a test raises data. Events act within the call,
// whereas list rows are read a frame later and a consent request needs its worker thread to
// finish. The language lookups at the start are static functions and need no player.
TEST(VotingLanguage, TheLocaleChoosesTheTextBlocksAndFallsBackToSpanish) {
  ConfigModel document;
  document.motm.strings["es"].at = "es";
  document.motm.strings["ca"].at = "ca";
  document.motm.strings["eu"].at = "eu";
  document.motm.strings["en"].at = "en";
  document.facepaint.popUp.strings["es"].title = "es";
  document.facepaint.popUp.strings["ca"].title = "ca";
  document.facepaint.popUp.strings["eu"].title = "eu";
  document.facepaint.popUp.strings["en"].title = "en";
  struct Case {
    const char* locale;
    const char* chosen;
  };
  // The region plays no part: en and en-GB agree, and EN shows that case does not matter either. A
  // language without a block, such as fr-FR, gives es.
  const Case cases[] = {{"ca-ES", "ca"}, {"eu-ES", "eu"}, {"en", "en"},  {"en-GB", "en"},
                        {"fr-FR", "es"}, {"", "es"},      {"EN", "en"}, {"es-ES", "es"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const std::string code = LanguageCode(c.locale);
    EXPECT_EQ(LanguageManager::AppStringsFor(document, code).at, c.chosen);
    EXPECT_EQ(LanguageManager::PopUpStringsFor(document, code).title, c.chosen);
  }
}

struct VotingScreensTest : testing::Test {
  Testing::TestPlayer t{0.05};
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();

  // Runs before a test's Build, so the services are there when the screens are made. The consent
  // test repeats the secret given here, as it must sign with the same one to get the same hash.
  void SetUp() override {
    t->services().Provide<PreferenceStore>(prefs);
    auto settings = std::make_shared<Settings>();
    settings->gameService = "http://service.test";
    settings->secretVotingRead = "ReadSecretReadSecretReadSecretReadSecret";
    t->services().Provide<Settings>(settings);
    InstallHttpClient(t.player(), http);
  }
};

TEST_F(VotingScreensTest, TheLanguageManagerChoosesOnConfigReadyAndRefreshesEverySecond) {
  prefs->SetString("feature_locale", "ca-ES");
  GameObject& root = t->CreateObject("Voting");
  Config& config = root.AddComponent<Config>();
  LanguageManager& manager = root.AddComponent<LanguageManager>();
  GameObject& labels = t->CreateObject("Labels");
  Text& at = labels.CreateChild("at").AddComponent<Text>();
  at.gameObject().AddComponent<LanguagePicker>().currentField = Lang::at;
  Text& vs = labels.CreateChild("vs").AddComponent<Text>();
  vs.text = "authored";
  vs.gameObject().AddComponent<LanguagePicker>().currentField = Lang::vs;
  HandOutParts(t.player(), {.languages = &manager});
  int raised = 0;
  t.RunFrames(1);
  // Subscribed after the first frame, so the count starts with the publish: one raise for the
  // document, then one for each full second in 3.05, making 1 + 3 = 4. The extra 0.05 is one frame
  // of margin for the third second.
  auto counting = manager.LanguageStringsReady.Subscribe([&] { ++raised; });
  ConfigModel document;
  document.motm.strings["ca"].at = "a";
  document.motm.strings["ca"].vs = "contra";
  config.Publish(document);
  EXPECT_EQ(manager.AppStrings.at, "a");
  EXPECT_EQ(at.text, "a");
  EXPECT_EQ(vs.text, "authored");  // a key the picker does not write
  EXPECT_EQ(raised, 1);
  t.RunSeconds(3.05);
  EXPECT_EQ(raised, 4);
}

struct LeaderboardFixture : VotingScreensTest {
  LeaderboardScreen* screen = nullptr;
  ScrollRect* playerScroll = nullptr;
  ScrollRect* userScroll = nullptr;
  GameObject* playerRows = nullptr;

  void Build() {
    GameObject& canvas = Ui::MakeCanvas(t.player(), "Canvas").gameObject();
    GameObject& s = Ui::MakeRect(canvas, "leaderboardScreen").gameObject();
    Ui::AddGroup(s, 0);
    screen = &s.AddComponent<LeaderboardScreen>();
    GameObject& pview = Ui::MakeRect(s, "playerView").gameObject();
    playerScroll = &pview.AddComponent<ScrollRect>();
    playerRows = &Ui::MakeRect(pview, "playerscoreRowsParent").gameObject();
    for (int i = 0; i < 12; ++i) {
      GameObject& row = Ui::MakeRect(*playerRows, "row").gameObject();
      auto& r = row.AddComponent<PlayerScoreTableRow>();
      r.playerName = &row.CreateChild("name").AddComponent<Text>();
      r.standing = &row.CreateChild("standing").AddComponent<Text>();
      r.score = &row.CreateChild("score").AddComponent<Text>();
      row.SetActive(false);
    }
    screen->playerscoreRowsParent = playerRows;
    GameObject& uview = Ui::MakeRect(s, "userView").gameObject();
    Ui::Place(RectOf(uview), {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 400});
    RecyclingList& list = Ui::MakeRecyclingList(uview, 100);
    // The list makes its row objects through this and uses them again for later data, so it must
    // be set before the first users arrive and must return a row with its three texts wired.
    list.rowFactory = [](RectTransform& content) -> GameObject& {
      GameObject& row = Ui::MakeRect(content.gameObject(), "userRow").gameObject();
      auto& r = row.AddComponent<UserScoreTableRow>();
      r.playerName = &row.CreateChild("name").AddComponent<Text>();
      r.standing = &row.CreateChild("standing").AddComponent<Text>();
      r.score = &row.CreateChild("score").AddComponent<Text>();
      return row;
    };
    userScroll = uview.GetComponent<ScrollRect>();
    screen->scroll = &list;
    screen->userscoreRowsParent = &userScroll->content->gameObject();
    t.RunFrames(2);
  }
  // Fan i + 1 gets 100 - i points, so the list arrives in order of score. At most one row is bold,
  // and a boldIndex outside 0 to n - 1 makes none. With n = 0 there would still be a scores entry,
  // unlike in a default model.
  static LeaderboardModel Users(int n, int boldIndex) {
    LeaderboardModel model;
    model.scores.emplace_back();
    for (int i = 0; i < n; ++i) {
      users u;
      u.userName = "fan" + std::to_string(i + 1);
      u.score.score = 100 - i;
      u.bold = i == boldIndex;
      model.scores.front().users.push_back(u);
    }
    return model;
  }
};

TEST_F(LeaderboardFixture, TwelvePlayersFillTheFirstTenRowsAndTheTableScrolls) {
  Build();
  std::vector<LeaderboardPlayerDetails> players;
  // No field holds the standing on its own: the second is i and the last 12 - i. For i = 0 the row
  // must show standing 1 and score 12, so the standing comes from the place in the list.
  for (int i = 0; i < 12; ++i) players.push_back({"Player " + std::to_string(i + 1), std::to_string(i), "", 12 - i});
  screen->PlayerDataReceived.Raise(players);
  const auto& children = playerRows->transform().Children();
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    GameObject& row = children[static_cast<size_t>(i)]->gameObject();
    EXPECT_EQ(row.ActiveSelf(), i < 10);
    if (i < 10) {
      auto* r = row.GetComponent<PlayerScoreTableRow>();
      EXPECT_EQ(r->playerName->text, "Player " + std::to_string(i + 1));
      EXPECT_EQ(r->standing->text, std::to_string(i + 1));
      EXPECT_EQ(r->score->text, std::to_string(12 - i));
    }
  }
  EXPECT_TRUE(playerScroll->vertical);
  screen->PlayerDataReceived.Raise({players.begin(), players.begin() + 3});
  EXPECT_FALSE(playerScroll->vertical);
}

TEST_F(LeaderboardFixture, UserRowsScrollOnlyPastFiveAndABoldRowIsNotBoldOnceReused) {
  Build();
  struct Case {
    int rows;
    bool scrolls;
  };
  // Five rows is the last count that stays still and six the first that scrolls; the switch is
  // checked again after each model.
  for (const Case c : {Case{4, false}, Case{5, false}, Case{6, true}}) {
    SCOPED_TRACE(c.rows);
    screen->UserDataReceived.Raise(Users(c.rows, 0));
    EXPECT_EQ(screen->scroll->RowCount(), c.rows);
    EXPECT_EQ(userScroll->vertical, c.scrolls);
  }
  screen->UserDataReceived.Raise(LeaderboardModel{});  // no scores entry: no rows
  EXPECT_EQ(screen->scroll->RowCount(), 0);

  screen->UserDataReceived.Raise(Users(3, 0));
  t.RunFrames(1);
  GameObject* first = screen->scroll->RowFor(0);
  ASSERT_NE(first, nullptr);
  auto* row = first->GetComponent<UserScoreTableRow>();
  EXPECT_EQ(row->playerName->fontStyle, FontStyle::Bold);
  EXPECT_EQ(row->standing->text, "1");
  EXPECT_EQ(row->score->text, "100");
  // The count stays and the bold moves from row 0 to row 2, so an object that was bold has to be
  // set back to Normal when it is filled again. RowFor is asked anew because a refill may put
  // another object on the index.
  screen->UserDataReceived.Raise(Users(3, 2));
  t.RunFrames(1);
  row = screen->scroll->RowFor(0)->GetComponent<UserScoreTableRow>();
  EXPECT_EQ(row->playerName->fontStyle, FontStyle::Normal);
  EXPECT_EQ(screen->scroll->RowFor(2)->GetComponent<UserScoreTableRow>()->score->fontStyle, FontStyle::Bold);
}

struct PopupFixture : VotingScreensTest {
  PrefrencesPopUpScreen* popup = nullptr;
  Image* yes = nullptr;
  Image* no = nullptr;
  DataDispatcher* dispatcher = nullptr;

  // The key decides where the popup stores the answer and whether the answer is also sent. Init
  // and HandOutParts come before the first frame; the identity is written after it, so that these
  // values stand when the answer is given.
  void Build(const std::string& key) {
    GameObject& root = t->CreateObject("Voting");
    dispatcher = &root.AddComponent<DataDispatcher>();
    LeaderboardPermission& consent = root.AddComponent<LeaderboardPermission>();
    GameObject& canvas = Ui::MakeCanvas(t.player(), "Canvas").gameObject();
    GameObject& p = Ui::MakeRect(canvas, "popup").gameObject();
    Ui::AddGroup(p, 0);
    popup = &p.AddComponent<PrefrencesPopUpScreen>();
    popup->selected = Ui::RoundedSprite(t.player(), 40);
    popup->unselected = Ui::CircleSprite(t.player());
    yes = &Ui::MakePanel(p, "yes", {1, 1, 1, 1});
    no = &Ui::MakePanel(p, "no", {1, 1, 1, 1});
    popup->yes = yes;
    popup->no = no;
    popup->Init(key);
    HandOutParts(t.player(), {.dispatcher = dispatcher, .consent = &consent, .preferencesPopup = popup});
    t.RunFrames(1);
    dispatcher->Username = "Nerea A.";
    dispatcher->Email = "nerea@example.test";
  }
  // Lets the worker thread finish and its completion run.
  void Settle() {
    // The worker runs in real time while the player's clock moves with its frames, so running
    // frames alone would not wait for it. The loop gives up after 2000 waits of a millisecond or
    // slightly more, which keeps a stuck request from hanging the test.
    if (auto* requests = BackgroundRequestsOf(t.player()))
      for (int i = 0; i < 2000 && requests->Running() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t.RunFrames(2);
  }
};

TEST_F(PopupFixture, NeverAskedShowsNeitherOptionAndYesSendsTheSignedConsent) {
  Build("share_data");
  popup->ShowScreen.Raise();
  EXPECT_EQ(yes->sprite, popup->unselected);
  EXPECT_EQ(no->sprite, popup->unselected);
  // Showing the popup must not write the key, since its absence is what marks the question as not
  // yet asked.
  EXPECT_FALSE(prefs->HasKey("share_data"));
  bool shared = false;
  auto s = popup->SharePermission.Subscribe([&](bool v) { shared = v; });
  popup->OnClickYes();
  EXPECT_EQ(prefs->GetInt("share_data", -1), 1);
  EXPECT_TRUE(shared);
  EXPECT_EQ(yes->sprite, popup->selected);
  Settle();
  ASSERT_EQ(http->RequestCount(), 1u);
  const HttpRequest sent = http->Requests().front();
  EXPECT_EQ(sent.method, HttpMethod::Post);
  EXPECT_DOUBLE_EQ(sent.timeoutSeconds, 12);
  const std::string prefix = "http://service.test/argame2/glorbens/visibility?state=true&ts=";
  ASSERT_EQ(sent.url.rfind(prefix, 0), 0u) << sent.url;
  // The time stamp is not known to the test beforehand, so it is cut out of the address, from the
  // end of the prefix to the next &, and put back into the expected address.
  const std::string ts = sent.url.substr(prefix.size(), sent.url.find('&', prefix.size()) - prefix.size());
  EXPECT_EQ(sent.url, LeaderboardPermission::ConsentUrl("http://service.test", "nerea@example.test", true,
                                                        "ReadSecretReadSecretReadSecretReadSecret", ts));
  // The hash is also built here by hand: e-mail, the word true, the secret and the time stamp,
  // joined in that order with nothing between. Comparing with ConsentUrl alone would miss a wrong
  // order inside that function.
  EXPECT_NE(sent.url.find("&sign=" + DataFetcher::GetSHA512_Managed(std::string("nerea@example.test") + "true" +
                                                                    "ReadSecretReadSecretReadSecretReadSecret" + ts)),
            std::string::npos);
  // The popup hides half a second after the answer.
  t.RunSeconds(1.2);
  EXPECT_FLOAT_EQ(popup->screenCG->alpha, 0);
}

TEST_F(PopupFixture, NoOnAKeyThatIsNotAConsentKeyWritesZeroAndSendsNothing) {
  Build("newsletter");
  // Written after Build and before the popup is shown, so the selected Yes proves that showing
  // reads the store.
  prefs->SetInt("newsletter", 1);
  popup->ShowScreen.Raise();
  EXPECT_EQ(yes->sprite, popup->selected);
  popup->OnClickNo();
  EXPECT_EQ(prefs->GetInt("newsletter", -1), 0);
  EXPECT_EQ(popup->currentSelection, 0);
  EXPECT_EQ(no->sprite, popup->selected);
  // Waits before counting: a zero read at once could mean merely that a request had not gone out
  // yet.
  Settle();
  EXPECT_EQ(http->RequestCount(), 0u);
}

TEST_F(PopupFixture, ThePlaceholderIdentitySendsNoConsent) {
  Build("share_data");
  // The user name stays as Build set it, so the placeholder e-mail alone must hold the request
  // back, while the answer is still stored as 0. The key is one that does send with a given
  // e-mail, as the first popup test shows.
  dispatcher->Email = std::string(kUndefinedEmail);
  popup->OnClickNo();
  Settle();
  EXPECT_EQ(prefs->GetInt("share_data", -1), 0);
  EXPECT_EQ(http->RequestCount(), 0u);
}

}  // namespace
