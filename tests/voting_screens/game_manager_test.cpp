// The voting splash loader in the headless player against a loopback content host: the
// aspect ratio choosing the phone or tablet splash, the move to the next build index, the
// warning and its text when the location is unset, the manifest is missing or the bundle
// lacks the splash, and a second instance destroying itself after a scene load.
#include <gtest/gtest.h>

#include <httplib.h>

#include <memory>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/image_codec.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "host/preference_keys.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_player.h"
#include "voting/screens/game_manager.h"

namespace {

using namespace Terrace;
using namespace MotmSubmodule;

// The two colours differ only in red and blue, so comparing those two channels of one pixel tells
// which splash was loaded.
const Color32 kPhone{200, 0, 0, 255};
const Color32 kTablet{0, 0, 200, 255};

// Every pixel has the same colour and PNG is lossless, so a single pixel read back at (0, 0) can
// be compared exactly, whatever the row order.
std::string Png(Color32 c) {
  Texture t(4, 4);
  t.Fill(c);
  auto b = EncodePng(t).Value();
  return std::string(b.begin(), b.end());
}

TEST(VotingSplash, TheScreenSizeReducesToItsRatio) {
  struct Case {
    int w, h;
    const char* ratio;
    const char* splash;
  };
  // Sizes with their common divisor taken out: 1080x1920 divides by 120 to 9:16, 1200x1920 by 240
  // to 5:8, 1080x2340 by 180 to 6:13. Only 1536x2048, divided by 512 to 3:4, expects the tablet
  // splash; the even wider 2:3 neighbour still expects the phone one.
  const Case cases[] = {
      {1080, 1920, "9:16", kMobileSplash}, {720, 1280, "9:16", kMobileSplash}, {1536, 2048, "3:4", kTabletSplash},
      {1200, 1920, "5:8", kMobileSplash},  {1080, 1800, "3:5", kMobileSplash}, {1280, 1920, "2:3", kMobileSplash},
      {1080, 2340, "6:13", kMobileSplash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(AspectRatioText(c.w, c.h), c.ratio);
    // The lookup is given the expected text, not the computed one, so a wrong reduction fails only
    // the line above.
    EXPECT_EQ(SplashAssetFor(c.ratio), c.splash);
  }
  // Dividing out the common divisor alone would give 0:1 here, since that of 0 and 1920 is 1920;
  // an empty side has to give 0:0 instead.
  EXPECT_EQ(AspectRatioText(0, 1920), "0:0");
}

// Each test calls Serve to build the bytes and then Boot to start a player that fetches them. The
// server, preferences and cache directory last for the whole test, while the player is replaced on
// each Boot, so one test can run several cases.
struct VotingSplashScene : testing::Test {
  Testing::LoopbackServer server;
  Testing::TempDir dir{"terrace-voting-splash"};
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::unique_ptr<Testing::TestPlayer> t;
  std::string bundle, manifest;
  // False makes the manifest route answer 404; the bundle route keeps working, so the manifest is
  // the only thing that fails.
  bool serveManifest = true;

  // Returns void because the ASSERT macros return without a value; a failed one leaves this
  // helper, not the calling test. Call it before Boot, as the loader may ask for the bytes once
  // the player runs.
  void Serve(bool withTablet) {
    BundleWriter w("facepaintbundle");
    ASSERT_TRUE(w.Add(kMobileSplash, AssetKind::Image, Png(kPhone)).Ok());
    if (withTablet) {
      ASSERT_TRUE(w.Add(kTabletSplash, AssetKind::Image, Png(kTablet)).Ok());
    }
    bundle = w.Finish().Value();
    AssetBundleManifest m;
    // The hash covers the finished bytes, so the bundle has to be complete before the manifest can
    // be written. Leaving out the tablet splash changes the bytes and with them the hash.
    m.Add("facepaintbundle", Hash128::Of(bundle));
    // The manifest travels as a bundle of its own, with one text asset, and is served under the
    // platform's name in the platform's folder: /fp/Android/Android.
    BundleWriter mw("Android");
    ASSERT_TRUE(mw.Add(kManifestAssetName, AssetKind::Text, m.ToText()).Ok());
    manifest = mw.Finish().Value();
  }
  void SetUp() override {
    // The handlers capture the fixture and read its fields on each request, so a later Serve or a
    // change of serveManifest takes effect without registering the routes again.
    server.Get("/fp/Android/Android", [this](const httplib::Request&, httplib::Response& res) {
      if (serveManifest) res.set_content(manifest, "application/octet-stream");
      else res.status = 404;
    });
    server.Get("/fp/Android/facepaintbundle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(bundle, "application/octet-stream");
    });
    ASSERT_TRUE(server.Start());
    PrefKeys::facepaint_url.Write(*prefs, server.Url("/fp/"));
  }
  // The tests also call this at the end of each loop case, so the old player is gone before Serve
  // replaces the bytes. The framework's own call afterwards finds an empty pointer and does
  // nothing.
  void TearDown() override { t.reset(); }
  // The start scene at build index 1 with its splash, warning and alert objects; the
  // next scene brings a second loader of its own.
  void Boot(int width, int height, int splashIndex = 1) {
    t = std::make_unique<Testing::TestPlayer>(1.0 / 30);
    Player& p = t->player();
    p.screen().width = width;
    p.screen().height = height;
    p.services().Provide<PreferenceStore>(prefs);
    p.services().Provide<BundleCache>(std::make_shared<BundleCache>((dir / "bundles").string()));
    // Requests go through a real HTTP client to the loopback server, so the tests wait on a
    // condition with StepUntil rather than counting frames.
    InstallHttpClient(p, CurlHttpClient::Create().Value());
    p.scenes().Register(0, "Start", [](Player&) {});
    // When the splash scene sits elsewhere, index 1 gets an empty scene. With splashIndex 3 the
    // registered indices are 0, 1, 3 and 4.
    if (splashIndex != 1) p.scenes().Register(1, "Other", [](Player&) {});
    p.scenes().Register(splashIndex, "Splash", [](Player& player) {
      player.CreateObject("SplashImage").AddComponent<Image>();
      GameObject& warning = player.CreateObject("WarningPanel");
      // Starts hidden, so an alpha of 1 later shows that the loader raised the warning.
      warning.AddComponent<CanvasGroup>().alpha = 0;
      warning.CreateChild("AlertText").AddComponent<Text>();
      player.CreateObject("GameManager").AddComponent<GameManager>();
    });
    p.scenes().Register(splashIndex + 1, "Next", [](Player& player) {
      player.CreateObject("GameManager").AddComponent<GameManager>();
    });
    t->Boot(splashIndex);
  }
  int Scene() { return (*t)->scenes().ActiveScene().buildIndex; }
  // The "(none)" result tells a missing object from an empty text; WarningAlpha returns -1 for the
  // same reason.
  std::string Alert() {
    GameObject* g = (*t)->Find("AlertText", IncludeInactive::Yes);
    return g ? g->GetComponent<Text>()->text : "(none)";
  }
  float WarningAlpha() {
    GameObject* g = (*t)->Find("WarningPanel", IncludeInactive::Yes);
    return g ? g->GetComponent<CanvasGroup>()->alpha : -1;
  }
  // Matches part of a line, so any prefix or detail around the message is ignored.
  bool Logged(const std::string& line) {
    for (const auto& l : t->log().Lines())
      if (l.find(line) != std::string::npos) return true;
    return false;
  }
};

TEST_F(VotingSplashScene, TheRatioPicksTheSplashAndTheLoaderMovesOnAndSurvivesAlone) {
  struct Case {
    int w, h;
    Color32 splash;
  };
  for (const Case& c : {Case{1080, 1920, kPhone}, Case{1536, 2048, kTablet}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Serve(true);
    Boot(c.w, c.h);
    // Taken before the scene load and used after it, which works only because the first loader is
    // kept across the load.
    GameManager* first = GameManager::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Alert(), "LOADING..");
    ASSERT_TRUE(t->StepUntil([&] { return Scene() == 2; })) << Alert();
    // Gives the next scene's loader a few frames to start and destroy itself before the instances
    // are counted.
    t->RunFrames(3);
    ASSERT_TRUE(first->_splash);
    const Color32 got = first->_splash->texture->GetPixel(0, 0);
    EXPECT_EQ(got.r, c.splash.r);
    EXPECT_EQ(got.b, c.splash.b);
    // The next scene's own loader went; the first kept across the load stays the one.
    EXPECT_EQ(GameManager::instance(), first);
    EXPECT_EQ((*t)->FindObjectsOfType<GameManager>().size(), 1u);
    TearDown();
  }
}

TEST_F(VotingSplashScene, EveryFailureShowsTheWarningWithTheConnectionText) {
  struct Case {
    const char* name;
    bool setUrl, manifest, tablet;
    int w, h;
    const char* logged;
  };
  // The last case needs the 3:4 screen: a 9:16 one would ask for the phone splash, which the
  // bundle still has, and nothing would fail.
  const Case cases[] = {
      {"no location", false, true, true, 1080, 1920, "facepaint_url is not set"},
      {"no manifest", true, false, true, 1080, 1920, "Manifest Error"},
      {"no tablet splash", true, true, false, 1536, 2048, "ReportError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(c.tablet);
    serveManifest = c.manifest;
    // The preferences outlive each boot, so every case writes the location; otherwise the empty
    // value of the first case would carry over to the next.
    if (c.setUrl) PrefKeys::facepaint_url.Write(*prefs, server.Url("/fp/"));
    else PrefKeys::facepaint_url.Write(*prefs, "");
    Boot(c.w, c.h);
    ASSERT_TRUE(t->StepUntil([&] { return Logged(c.logged); })) << c.logged;
    t->RunFrames(5);
    // Still on the start scene after the extra frames: a failure must not lead to the next index.
    EXPECT_EQ(Scene(), 1);
    EXPECT_EQ(WarningAlpha(), 1);
    EXPECT_EQ(Alert(), "CHECK YOUR CONNECTION\nAND TRY AGAIN.");
    TearDown();
  }
}

TEST_F(VotingSplashScene, TheSplashIsShownAndTheLoaderMovesOnOnlyFromBuildIndexOne) {
  // The same start scene at build index 3: the bundle and its splash load, but it is no
  // start scene, so the loader reports instead of moving on.
  Serve(true);
  Boot(1080, 1920, 3);
  ASSERT_TRUE(t->StepUntil([&] { return Logged("ReportError"); })) << Alert();
  t->RunFrames(5);
  EXPECT_EQ(Scene(), 3);
  // Index 4 is registered as the next scene, so the loader stays because of its own index, not for
  // want of a scene to go to.
  EXPECT_FALSE(Logged("Loading Next Scene"));
  EXPECT_EQ(WarningAlpha(), 1);
  EXPECT_EQ(Alert(), "CHECK YOUR CONNECTION\nAND TRY AGAIN.");
  GameObject* splash = (*t)->Find("SplashImage", IncludeInactive::Yes);
  ASSERT_NE(splash, nullptr);
  // The picture was in the bundle, yet the image object must be left without a sprite.
  EXPECT_EQ(splash->GetComponent<Image>()->sprite, nullptr);
}

}  // namespace
