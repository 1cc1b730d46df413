// The team picker against a loopback content host: the league's list in order, logos
// kept on the device (a second visit downloads none), the last tapped team's location,
// continue only after a tap, the grid's scroll limits, and reading the team list's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/image_codec.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "facepaint/facepaint_texts.h"
#include "engine/ui/scroll_rect.h"
#include "facepaint/division_selector.h"
#include "facepaint/facepaint_scenes.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "tests/support/loopback_server.h"
#include "tests/support/step_until.h"
#include "tests/support/temp_dir.h"

using namespace Terrace;
using namespace Terrace::Testing;
using Facepaint::DivisionSelector;

namespace {

// Each test drives a real player against the loopback host. Preferences, saved files and the
// server belong to the fixture, while the player is rebuilt by every Visit, so whatever a second
// visit remembers must have come through those stores.
struct TeamPicker : testing::Test {
  LoopbackServer server;
  // The request handler runs on the server's thread, hence the atomic. It holds its own copy of
  // the pointer, so the flag outlives this member, which is destroyed before the server.
  std::shared_ptr<std::atomic<bool>> listAway = std::make_shared<std::atomic<bool>>(false);
  TempDir dir{"terrace-teams"};
  std::unique_ptr<TestPlayer> p;
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<FileSaveFileStore> store;

  void SetUp() override {
    store = std::make_shared<FileSaveFileStore>((dir / "files").string());
    // Seven teams and the usual empty last line; the second league has one.
    server.Get("/wvo/Unity/Marvela/MarvelaBrontavel/teams.txt", [away = listAway](const httplib::Request&, httplib::Response& res) {
      // Read on every request, so a test can switch the list off and on in the middle of a visit.
      if (*away) {
        res.status = 503;
        return;
      }
      // The ids run g, b, c, d, e, f, a, so a grid sorted by team id would differ from one that
      // keeps the list's order.
      res.set_content("01_g_logo.png\n02_b_logo.png\n03_c_logo.png\n04_d_logo.png\n05_e_logo.png\n06_f_logo.png\n"
                      "07_a_logo.png\n",
                      "text/plain");
    });
    server.Get("/wvo/Unity/Marvela/Marvela123/teams.txt", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("01_z_logo.png\n", "text/plain");
    });
    // One pattern answers for the logos of both leagues; the list files don't match it because a
    // logo's name must start with digits.
    server.Get(R"(/wvo/Unity/Marvela/\w+/\d+_\w+_logo\.png)", [](const httplib::Request&, httplib::Response& res) {
      Texture t(8, 8);
      // One flat colour, and PNG is lossless, so a test can compare a single pixel of the decoded
      // logo exactly.
      t.Fill({200, 10, 10, 255});
      auto png = EncodePng(t).Value();
      res.set_content(std::string(png.begin(), png.end()), "image/png");
    });
    ASSERT_TRUE(server.Start());
  }
  // Ends the player while the server, the folder and both stores still exist.
  void TearDown() override { p.reset(); }

  // Starts the picker as a fresh run of the app: the old player is gone before the new one is
  // built, and the same prefs and store are handed over. Call it before Picker().
  void Visit() {
    p.reset();
    p = std::make_unique<TestPlayer>();
    Player& player = p->player();
    Settings settings;
    settings.contentHost = server.Url();
    player.services().Provide<Settings>(std::make_shared<Settings>(settings));
    player.services().Provide<PreferenceStore>(prefs);
    player.services().Provide<SaveFileStore>(store);
    InstallHttpClient(player, CurlHttpClient::Create().Value());
    player.scenes().Register(Build::kFacepaintTeams, "FacepaintTeams", Facepaint::BuildFacepaintTeamsScene);
    // An empty scene is enough here, since the tests only look at which build index is active.
    player.scenes().Register(Build::kFacepaintStart, "FacepaintStart", [](Player&) {});
    p->Boot(Build::kFacepaintTeams);
    p->RunFrames(1);  // the picker has started
  }
  // Looked up anew on each call because Visit replaces the player, and the picker with it.
  DivisionSelector& Picker() { return *(*p)->FindObjectOfType<DivisionSelector>(); }
  std::vector<std::string> Logos(const Weak<GameObject>& grid) {
    std::vector<std::string> names;
    for (Transform* child : grid.Get()->transform().Children()) names.push_back(child->gameObject().name);
    return names;
  }
  // Counts over the server's whole life, not per visit, so an unchanged total after another visit
  // means that no logo was fetched again.
  size_t LogoDownloads() const {
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.path.ends_with("_logo.png");
    return n;
  }
  // Picks the first league and waits for its grid.
  void OpenFirstLeague() {
    Picker().ClickMarvelaBrontavelButton();
    Picker().ClickDivisionContinue();
    // The list and logos arrive over HTTP in real time, so a fixed number of frames would not do.
    // The count alone is not enough either: the loading panel must have faded out and the grid
    // faded in.
    ASSERT_TRUE(StepRealtimeUntil(*p, [&] {
      GameObject* loading = Picker().LoadingPanel.Get();
      return Picker().teamIconCountBrontavel == 7 && loading->GetComponent<CanvasGroup>()->alpha == 0 &&
             Picker().MarvelaBrontavelTeamSelector.Get()->GetComponent<CanvasGroup>()->alpha == 1;
    }));
  }
};

TEST_F(TeamPicker, TheLeaguesTeamsInListOrderWithLogosKeptForTheNextVisit) {
  Visit();
  OpenFirstLeague();
  EXPECT_EQ(Logos(Picker().MarvelaBrontavelScrollContent), (std::vector<std::string>{"g", "b", "c", "d", "e", "f", "a"}));
  EXPECT_EQ(LogoDownloads(), 7u);
  // Logged with backslashes, as the device's log shows paths.
  std::string saved = store->RootFolder() + "/a";
  // Only the separators change: a root of /tmp/x/files gives \tmp\x\files\a, where a is the id of
  // the seventh team and has no extension.
  std::replace(saved.begin(), saved.end(), '/', '\\');
  EXPECT_TRUE(p->log().Contains("Saved Data to: " + saved)) << saved;
  auto* raw = Picker().MarvelaBrontavelScrollContent.Get()->transform().Children()[0]->gameObject().GetComponentInChildren<RawImage>();
  ASSERT_TRUE(raw && raw->texture);
  EXPECT_EQ(raw->texture->GetPixel(0, 0), (Color32{200, 10, 10, 255}));
  Visit();
  OpenFirstLeague();
  // Still the running total: a second round of downloads would make it 14.
  EXPECT_EQ(LogoDownloads(), 7u) << "the second visit reads the logos from the device";
  EXPECT_TRUE(p->log().Contains("Loaded Data from: " + saved));
  // The other league was never picked, so none of its logos may be counted.
  EXPECT_EQ(Picker().teamIconCount123, 0);
}

TEST_F(TeamPicker, TheLastTappedTeamIsTheOneWrittenAndContinueNeedsATap) {
  Visit();
  // Neither continuing nor asking for index -1 may leave the scene while no team has been tapped.
  Picker().ClickTeamContinueButton();
  Picker().LoadTeamImages(-1);
  p->RunFrames(2);
  EXPECT_EQ((*p)->scenes().ActiveScene().buildIndex, Build::kFacepaintTeams) << "nothing tapped yet";
  OpenFirstLeague();
  // Indexes follow the grid's order, so 0 is team g and 6 is team a.
  auto logo = [&](int i) { return Picker().MarvelaBrontavelScrollContent.Get()->transform().Children()[static_cast<size_t>(i)]->gameObject().GetComponent<Facepaint::TeamLogoButton>(); };
  logo(0)->ButtonClicked();
  logo(6)->ButtonClicked();
  EXPECT_FALSE(logo(0)->TeamSelectedIcon.Get()->ActiveSelf()) << "the first mark is hidden again";
  EXPECT_TRUE(logo(6)->TeamSelectedIcon.Get()->ActiveSelf());
  // The address ends in the id of the second tap; had the first one stuck, it would end in g.
  EXPECT_EQ(PrefKeys::facepaint_url.Read(*prefs), server.Url("/wvo/Unity/Marvela/UnityAssetBundles/a/"));
  Picker().ClickTeamContinueButton();
  p->RunFrames(2);
  EXPECT_EQ((*p)->scenes().ActiveScene().buildIndex, Build::kFacepaintStart);
}

TEST_F(TeamPicker, TheGridScrollsNoFurtherThanItsRows) {
  Visit();
  OpenFirstLeague();
  Transform& content = Picker().ScrollViewBrontavel.Get()->content.Get()->transform();
  // Far past the end, so the upper limit has to pull it back. The division is whole: 8 / 3 gives 2
  // rows, hence 400.
  content.SetLocalPosition({0, 1000, 0});
  Picker().OnScrollChange();
  EXPECT_EQ(content.LocalPosition().y, 400) << "(7 + 1) div 3 rows of 200";
  // 50 must stay below the logo's height, or the lower limit would have nothing to correct.
  content.SetLocalPosition({0, 50, 0});
  Picker().OnScrollChange();
  // No lower than the logo template's own height.
  const float logoHeight = RectOf(Picker().MarvelaBrontavelScrollContent.Get()->transform().Children()[0]->gameObject()).Rect().height;
  // Without this, two heights of zero would satisfy the next comparison.
  EXPECT_GT(logoHeight, 0);
  EXPECT_EQ(Picker().teamLogoHeight, logoHeight);
  EXPECT_EQ(content.LocalPosition().y, logoHeight);
}

// The picker's back control and the back key return to the club app.
TEST_F(TeamPicker, BackReturnsToTheClubApp) {
  for (const bool key : {false, true}) {
    Visit();
    // Written afresh in each round because prefs outlive the visit; otherwise the -1 left by the
    // first round would let the second pass by itself.
    PrefKeys::scene_id.Write(*prefs, 10);
    if (key) {
      p->Back();
      p->RunFrames(2);
    } else {
      auto at = LocateUiObject(p->player(), "backButton");
      ASSERT_TRUE(at);
      p->Tap(*at);
    }
    EXPECT_EQ(PrefKeys::scene_id.Read(*prefs), -1) << (key ? "key" : "control");
  }
}

// Each logo carries its team's name.
TEST_F(TeamPicker, EachLogoShowsItsTeamsName) {
  Visit();
  OpenFirstLeague();
  std::vector<std::string> names;
  for (Transform* child : Picker().MarvelaBrontavelScrollContent.Get()->transform().Children())
    names.push_back(child->gameObject().GetComponent<Facepaint::TeamLogoButton>()->TeamName.Get()->text);
  EXPECT_EQ(names, (std::vector<std::string>{"G", "B", "C", "D", "E", "F", "A"}));
  // One-letter ids can't tell a capital first letter from a name wholly in capitals, so a longer
  // one is checked too.
  EXPECT_EQ(DivisionSelector::TeamDisplayName("vallenorte"), "VALLENORTE");
}

// The team list not coming: the reason with a retry, tapped through the event system,
// and the list once the club answers again, in the same visit.
TEST_F(TeamPicker, AListThatDoesNotComeShowsARetryAndTheGridFollowsOnceItComes) {
  *listAway = true;
  // Set before the visit starts. The region is dropped when texts are chosen: en-GB is expected to
  // show the en wording.
  prefs->SetString("feature_locale", "en-GB");
  Visit();
  // A missing control is recorded as a failure and the origin is returned, since a fatal assertion
  // can't be used in a lambda that returns a value.
  auto at = [&](std::string_view name) {
    auto where = LocateUiObject(p->player(), name);
    EXPECT_TRUE(where) << name;
    return where.value_or(Vector2{0, 0});
  };
  p->Tap(at("MarvelaBrontavelButton"));
  p->Tap(at("DivisionContinue"));
  // This pointer is used to the end of the test, which works because the retry happens within the
  // same visit and scene.
  CanvasGroup* error = Picker().ErrorPanel.Get()->GetComponent<CanvasGroup>();
  ASSERT_TRUE(StepRealtimeUntil(*p, [&] { return error->alpha == 1; }));
  EXPECT_TRUE(error->blocksRaycasts);
  EXPECT_EQ(Picker().ErrorPanel.Get()->GetComponentInChildren<Text>()->text, Facepaint::FacepaintTextsOf("en").connection);
  *listAway = false;
  // The host answers again by now, so this one tap must be enough to bring the grid.
  p->Tap(at("TeamsErrorPanel/retryButton"));
  ASSERT_TRUE(StepRealtimeUntil(*p, [&] {
    return Picker().teamIconCountBrontavel == 7 &&
           Picker().MarvelaBrontavelTeamSelector.Get()->GetComponent<CanvasGroup>()->alpha == 1;
  }));
  // The panel must give up taps as well as disappear, or it would lie unseen over the grid.
  EXPECT_EQ(error->alpha, 0);
  EXPECT_FALSE(error->blocksRaycasts);
}

TEST(TeamList, TheTeamIdIsTheLinesSecondPiece) {
  // Split at the underscores, the line gives 07, abc and logo.png; the second piece is the id.
  EXPECT_EQ(DivisionSelector::TeamIdOfLine("07_abc_logo.png"), "abc");
  // With no third piece the second is abc.png, so the extension has to be dropped for the ids to
  // match.
  EXPECT_EQ(DivisionSelector::TeamIdOfLine("01_abc_logo.png"), DivisionSelector::TeamIdOfLine("02_abc.png"));
  // The empty piece after a list's final newline yields no id, and so no team.
  EXPECT_EQ(DivisionSelector::TeamIdOfLine(""), std::nullopt);
  EXPECT_EQ(DivisionSelector::TeamIdOfLine("nounderscore.png"), std::nullopt);
}

}  // namespace
