// The match voting headline bar in the headless player: the bar moved to its configured
// height on screens at least twice as tall as wide, the sponsor bar's two pictures asked
// for once the document is ready, the title by the user's language, the menu closing
// itself three seconds after it opened whatever happened in between, the score from the
// user document (and left alone by one without scores or users), and the menu icon lit
// for each screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "platform/http/fake_http_client.h"
#include "platform/http/http_client.h"
#include "platform/preference_store.h"
#include "tests/support/test_player.h"
#include "voting/data/voting_images.h"
#include "voting/screens/headline_area.h"
#include "voting/screens/language_manager.h"

namespace {

using namespace Terrace;
using namespace MotmSubmodule;

// Differs from every title in the language table, the Spanish one included, so a label left alone
// can be told from one that fell back to Spanish.
constexpr const char* kSceneTitle = "VOTA AL JUGADOR";
constexpr float kAuthoredY = 760;  // the bar's local height as the scene lays it out
constexpr float kTallY = 880;      // motm.headlineArea.positionY

// Each call makes a new sprite, so comparing pointers tells the eight icon looks apart although
// their pictures are alike.
std::shared_ptr<Sprite> Look() { return Sprite::Create(std::make_shared<Texture>(2, 2)); }

// Builds one bar with everything it refers to and runs its first frame, so a test starts from a
// bar that has already started. The raw pointers belong to components of the player and are valid
// only while `t` lives.
struct Headline {
  std::unique_ptr<Testing::TestPlayer> t = std::make_unique<Testing::TestPlayer>(1.0 / 60);
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  Config* config = nullptr;
  HeadlineArea* bar = nullptr;
  Text* score = nullptr;

  // The bar as a scene would author it; `locale` is the host's feature_locale (none: unset).
  explicit Headline(std::optional<std::string> locale = std::nullopt, int width = 1080, int height = 1920) {
    Player& p = t->player();
    p.screen().width = width;
    p.screen().height = height;
    p.services().Provide<PreferenceStore>(prefs);
    // An unset locale leaves the key unwritten, while an empty string is stored as such; the title
    // test covers both.
    if (locale) prefs->SetString("feature_locale", *locale);
    InstallHttpClient(p, http);
    GameObject& root = p.CreateObject("Data");
    config = &root.AddComponent<Config>();
    root.AddComponent<ImageDownloader>();
    GameObject& canvas = Ui::MakeCanvas(p, "Canvas").gameObject();
    GameObject& object = Ui::MakeRect(canvas, "headlineArea").gameObject();
    Ui::AddGroup(object, 1);
    object.transform().SetLocalPosition({0, kAuthoredY, 0});
    bar = &object.AddComponent<HeadlineArea>();
    Text& title = Ui::MakeLabel(object, "title", kSceneTitle, 40, {1, 1, 1, 1});
    bar->title = &title;
    score = &Ui::MakeLabel(object, "score", "0", 36, {1, 1, 1, 1});
    bar->score = score;
    // Makes a picture object under the bar, with the RawImage added before the ServerLoadImage on
    // the same object, and returns the latter for the bar's field.
    auto slot = [&](const char* name) {
      GameObject& o = Ui::MakeRect(object, name).gameObject();
      o.AddComponent<RawImage>();
      return &o.AddComponent<ServerLoadImage>();
    };
    bar->sponsorBg_ = slot("sponsorBg_");
    bar->sponsorTitleBar_ = slot("sponsorTitleBar_");
    GameObject& menu = Ui::MakeRect(canvas, "menuView").gameObject();
    bar->menuView = &Ui::AddGroup(menu, 1);  // the scene may author it open: Start folds it
    // Pointers to members let one loop make each icon and assign it to its field; the names serve
    // only as object names.
    for (auto [icon, name] : {std::pair{&HeadlineArea::allResults, "allResults"}, std::pair{&HeadlineArea::predict, "predict"},
                              std::pair{&HeadlineArea::leaderboad, "leaderboad"}, std::pair{&HeadlineArea::rewards, "rewards"}})
      bar->*icon = &Ui::MakePanel(menu, name, {1, 1, 1, 1});
    for (auto look : {&HeadlineArea::allresultsActive, &HeadlineArea::allresultsInActive, &HeadlineArea::predictActive,
                      &HeadlineArea::predictInActive, &HeadlineArea::leaderboardActive, &HeadlineArea::leaderboardInActive,
                      &HeadlineArea::rewardsActive, &HeadlineArea::rewardsInActive})
      bar->*look = Look();
    // The bar's fields must all be wired before this frame, because Start runs in it. After it the
    // menu is folded and the title chosen, which the menu and title tests rely on without further
    // steps.
    t->RunFrames(1);
  }

  // Publishes the document the bar waits for, then runs three frames so that it can move itself
  // and ask for its pictures. Tests that need neither skip this call.
  void ConfigReady() {
    ConfigModel document;
    document.motm.headlineArea.sponsorbar = "http://content.test/bar.png";
    document.motm.headlineArea.sponsorbarLogo = "http://content.test/logo.png";
    document.motm.headlineArea.positionY = kTallY;
    config->Publish(document);
    t->RunFrames(3);
  }
  bool Logged(const std::string& line) {
    const auto& lines = t->log().Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(line) != std::string::npos; });
  }
  CanvasGroup& Menu() const { return *bar->menuView.Get(); }
};

struct ScreenCase {
  int width, height;
  const char* logged;
  bool moves;
};

class HeadlineScreens : public testing::TestWithParam<ScreenCase> {};

// Checks the bar's position and its picture requests together, since both follow from the same
// published document: the pictures are wanted on every screen, the move only on tall ones.
TEST_P(HeadlineScreens, OnlyAScreenAtLeastTwiceAsTallAsWideMovesTheBar) {
  const ScreenCase& c = GetParam();
  Headline h(std::nullopt, c.width, c.height);
  h.ConfigReady();
  EXPECT_TRUE(h.Logged("Downloading Headline Images"));
  EXPECT_TRUE(h.Logged(std::string("Aspect Ratio: ") + c.logged)) << "the ratio is logged";
  const Vector3 position = h.bar->transform().LocalPosition();
  // kTallY is 880 and kAuthoredY 760, so a bar that was moved cannot be mistaken for one left in
  // place.
  EXPECT_FLOAT_EQ(position.y, c.moves ? kTallY : kAuthoredY);
  EXPECT_FLOAT_EQ(position.x, 0) << "only the height changes";
  // Both sponsor pictures are pointed at and asked for.
  EXPECT_EQ(h.bar->sponsorBg_.Get()->imageURL, "http://content.test/bar.png");
  EXPECT_EQ(h.bar->sponsorTitleBar_.Get()->imageURL, "http://content.test/logo.png");
  std::vector<std::string> asked;
  // The fake client records what was requested, so the test needs no picture data; it looks for
  // each address anywhere in the list because the order does not matter.
  for (const HttpRequest& r : h.http->Requests()) asked.push_back(r.url);
  EXPECT_NE(std::find(asked.begin(), asked.end(), "http://content.test/bar.png"), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "http://content.test/logo.png"), asked.end());
}

// The sizes lie on both sides of the limit: 1080x2160 is exactly twice as tall as wide and moves,
// 1080x2100 is about 1.94 times and stays. 1125x2436 would reduce exactly to 375:812 but is logged
// as 6:13, so the logged ratio is a close small one, not always the exact fraction.
INSTANTIATE_TEST_SUITE_P(Sizes, HeadlineScreens,
                         testing::Values(ScreenCase{1080, 2160, "1:2", true}, ScreenCase{1080, 1920, "9:16", false},
                                         ScreenCase{1125, 2436, "6:13", true}, ScreenCase{1536, 2048, "3:4", false},
                                         ScreenCase{1080, 2100, "18:35", false}),
                         [](const testing::TestParamInfo<ScreenCase>& p) {
                           // Gives names such as 1080x2160. Test names may hold only letters,
                           // digits and underscores and must be unique, so no size may be listed
                           // twice.
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

// Landscape works the same way, 1920x1080 giving 16:9. A zero or negative side gives 0 for both
// parts, so callers can recognise a screen without a usable size.
TEST(HeadlineAspectRatio, ReducesToTheSmallestWholeHeightAndRefusesAnEmptyScreen) {
  struct Case {
    int width, height;
    float w;
    int h;
  };
  for (const Case c : {Case{1080, 1920, 9, 16}, Case{1080, 2160, 1, 2}, Case{720, 1280, 9, 16}, Case{1920, 1080, 16, 9},
                       Case{0, 1920, 0, 0}, Case{1080, 0, 0, 0}, Case{-1, 5, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const ScreenRatio r = HeadlineArea::AspectRatio(c.width, c.height);
    EXPECT_FLOAT_EQ(r.width, c.w);
    EXPECT_EQ(r.height, c.h);
  }
}

// A bare test of height against twice the width would hold for 0x0, as 0 is at least 0, and move
// the bar; an empty screen has to be ruled out first.
TEST(HeadlineScreens, AnEmptyScreenLeavesTheBarWhereItIs) {
  Headline h(std::nullopt, 0, 0);
  h.ConfigReady();
  EXPECT_FLOAT_EQ(h.bar->transform().LocalPosition().y, kAuthoredY);
}

// Every language of the table has its title (a language outside it reads Spanish, locales
// in any case); an unset locale keeps the scene's.
TEST(HeadlineTitle, EveryLanguageHasItsTitleAnUnsetLocaleKeepsTheScenes) {
  struct Case {
    std::optional<std::string> locale;
    const char* title;
  };
  // "en" alone matches like "en-GB", and "EN-GB" shows that case is ignored. "de-DE" is outside
  // the table and reads Spanish, while an empty locale counts as unset and keeps the scene's
  // title.
  const Case cases[] = {{"en-GB", "MAN OF THE MATCH"}, {"en", "MAN OF THE MATCH"}, {"es-ES", "JUGADOR DEL PARTIDO"},
                        {"ca-ES", "JUGADOR DEL PARTIT"}, {"eu-ES", "PARTIDAKO JOKALARIA"}, {"EN-GB", "MAN OF THE MATCH"},
                        {"de-DE", "JUGADOR DEL PARTIDO"},
                        {"", kSceneTitle},             {std::nullopt, kSceneTitle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.value_or("(unset)"));
    Headline h(c.locale);
    EXPECT_EQ(h.bar->title.Get()->text, c.title);
  }
}

// One timeline drives the whole test, and the times in the comments count from the first click.
// Closing by hand does not cancel the pending close, but the timed close does cancel whatever is
// still pending, and the steps below tell these two rules apart.
TEST(HeadlineMenu, ClosesThreeSecondsAfterItOpenedEvenWhenClosedAndReopenedMeanwhile) {
  Headline h;
  EXPECT_FALSE(h.bar->isMenuOpen);
  EXPECT_FLOAT_EQ(h.Menu().alpha, 0) << "folded at start";
  EXPECT_FALSE(h.Menu().blocksRaycasts);

  h.bar->OnClickMenu();  // opens at 0 s
  // The flag and the group are read half a second after the click, not at once, which leaves the
  // group time to reach its final alpha.
  h.t->RunSeconds(0.5);
  EXPECT_TRUE(h.bar->isMenuOpen);
  EXPECT_FLOAT_EQ(h.Menu().alpha, 1);
  EXPECT_TRUE(h.Menu().interactable);
  EXPECT_TRUE(h.Menu().blocksRaycasts);

  h.bar->OnClickMenu();  // closed by hand at 0.5 s
  h.t->RunSeconds(0.5);
  EXPECT_FALSE(h.bar->isMenuOpen);
  EXPECT_FLOAT_EQ(h.Menu().alpha, 0);
  EXPECT_FALSE(h.Menu().blocksRaycasts);

  h.bar->OnClickMenu();  // reopened at 1 s
  // The checks at 2.9 s and 3.1 s sit 0.1 s, or six frames of 1/60 s, on either side of the three
  // seconds, so small rounding in the stepped time does not matter.
  h.t->RunSeconds(1.9);  // 2.9 s
  EXPECT_TRUE(h.bar->isMenuOpen) << "the first opening's close is still to come";
  h.t->RunSeconds(0.2);  // 3.1 s: the close scheduled by the first opening
  // Only the flag is checked this soon after the close; the group's alpha and input state are read
  // 0.3 s later.
  EXPECT_FALSE(h.bar->isMenuOpen);
  h.t->RunSeconds(0.3);
  EXPECT_FLOAT_EQ(h.Menu().alpha, 0);
  EXPECT_FALSE(h.Menu().interactable);

  // HideMenu called off the second opening's close: a new opening at 3.4 s lasts its own
  // full three seconds, not until 4 s.
  h.bar->OnClickMenu();
  // Reaches 6.2 s. A close left over from the opening at 1 s would have come at 4 s and shut the
  // menu by now.
  h.t->RunSeconds(2.8);
  EXPECT_TRUE(h.bar->isMenuOpen);
  // Reaches 6.6 s, past the 6.4 s at which this opening's own three seconds end.
  h.t->RunSeconds(0.4);
  EXPECT_FALSE(h.bar->isMenuOpen);
}

TEST(HeadlineScore, TheFirstUserOfTheFirstEntryAndNothingFromADocumentWithout) {
  Headline h;
  // Builds a user document from plain numbers: each inner list is one score entry and each number
  // one user of it, so {{42, 7}, {99}} is two entries, the first with two users.
  auto model = [](std::vector<std::vector<int>> entries) {
    UserModel m;
    for (const auto& users : entries) {
      Scores s;
      for (int value : users) {
        Users u;
        u.score.score = value;
        s.users.push_back(u);
      }
      m.scores.push_back(s);
    }
    return m;
  };
  // The shown value is the first user of the first entry, 42; neither the second user's 7 nor the
  // second entry's 99 may appear.
  h.bar->SetUserModel.Raise(model({{42, 7}, {99}}));
  EXPECT_EQ(h.score->text, "42");
  h.bar->SetUserModel.Raise(UserModel{});  // no score entries
  EXPECT_EQ(h.score->text, "42");
  // The bar must not go on to the second entry and show 5; an empty first entry leaves the text as
  // it was.
  h.bar->SetUserModel.Raise(model({{}, {5}}));  // a first entry without users
  EXPECT_EQ(h.score->text, "42");
  // Zero is a real score and has to replace 42, so the bar cannot take 0 to mean that there is no
  // score.
  h.bar->SetUserModel.Raise(model({{0}}));
  EXPECT_EQ(h.score->text, "0");
}

// The same bar goes through all the cases in turn, so each step checks both that the new icon is
// lit and that the previous one went dim again.
TEST(HeadlineIcons, TheScreenInFrontLightsItsEntryAndDimsTheOthers) {
  Headline h;
  struct Case {
    MotmScreen screen;
    Weak<Image> HeadlineArea::*lit;
  };
  // Instruction has no icon of its own and lights the one for all results. That screen comes again
  // at the end, after Rewards, to show that a dimmed icon can be lit once more.
  const Case cases[] = {{MotmScreen::AllResult, &HeadlineArea::allResults}, {MotmScreen::Instruction, &HeadlineArea::allResults},
                        {MotmScreen::Voting, &HeadlineArea::predict},       {MotmScreen::Leaderboard, &HeadlineArea::leaderboad},
                        {MotmScreen::Rewards, &HeadlineArea::rewards},      {MotmScreen::AllResult, &HeadlineArea::allResults}};
  struct Icon {
    Weak<Image> HeadlineArea::*image;
    std::shared_ptr<Sprite> HeadlineArea::*active;
    std::shared_ptr<Sprite> HeadlineArea::*inactive;
  };
  const Icon icons[] = {
      {&HeadlineArea::allResults, &HeadlineArea::allresultsActive, &HeadlineArea::allresultsInActive},
      {&HeadlineArea::predict, &HeadlineArea::predictActive, &HeadlineArea::predictInActive},
      {&HeadlineArea::leaderboad, &HeadlineArea::leaderboardActive, &HeadlineArea::leaderboardInActive},
      {&HeadlineArea::rewards, &HeadlineArea::rewardsActive, &HeadlineArea::rewardsInActive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.screen));
    h.bar->SetCurrentScreen.Raise(c.screen);
    EXPECT_EQ(h.bar->currentScreen, c.screen);
    for (const Icon& icon : icons) {
      // Compares pointers to members, so exactly one of the four icons is expected to be lit in
      // each case.
      const bool lit = icon.image == c.lit;
      EXPECT_EQ((h.bar->*icon.image).Get()->sprite, lit ? h.bar->*icon.active : h.bar->*icon.inactive);
    }
  }
}

TEST(HeadlineControls, EachControlRaisesItsEventAndTheLeaderboardHasOneHandler) {
  Headline h;
  std::vector<std::string> raised;
  std::vector<Subscription> keep;
  // Takes `name` by value because the parameter is gone once record returns, and `raised` by
  // reference so that all handlers write to one list. The subscriptions are held in `keep` until
  // the test ends.
  auto record = [&](Event<>& e, const char* name) { keep.push_back(e.Subscribe([&raised, name] { raised.push_back(name); })); };
  record(h.bar->LeftTab, "left");
  record(h.bar->RightTab, "right");
  record(h.bar->MainBack, "back");
  record(h.bar->AllResults, "all");
  record(h.bar->Rewards, "rewards");
  record(h.bar->PastGames, "past");
  record(h.bar->Predict, "predict");
  keep.push_back(h.bar->MenuItemClick.Subscribe([&](int i) { raised.push_back("item" + std::to_string(i)); }));
  // Unlike the events above, the leaderboard takes a handler through a bind call; "first" must not
  // appear in the list once the second call has replaced it.
  h.bar->BindLeaderboard([&] { raised.push_back("first"); });
  h.bar->BindLeaderboard([&] { raised.push_back("leaderboard"); });  // replaces the first
  h.bar->OnClickLeftTab();
  h.bar->OnClickRightTab();
  h.bar->OnClickMainBack();
  h.bar->OnClickAllResults();
  h.bar->OnClickRewards();
  h.bar->OnClickPastGames();
  h.bar->OnClickPredict();
  h.bar->OnClickLeaderboard();
  h.bar->OnClickMenuItem(1);
  // Comparing the whole list checks order and count as well: each click raises its event once and
  // no other, and the menu item passes its index on, giving "item1".
  EXPECT_EQ(raised, (std::vector<std::string>{"left", "right", "back", "all", "rewards", "past", "predict", "leaderboard",
                                              "item1"}));
  EXPECT_TRUE(h.Logged("Main Back Click"));
}

}  // namespace
