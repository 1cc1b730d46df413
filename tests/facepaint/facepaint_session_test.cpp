// The face paint session and catalogue in the headless player against a real loopback
// content host: the splash by aspect ratio (and its .jpg fallback), the trailing-slash
// rule of the bundle location, the versioned cache across visits, the permission pair,
// the mask buttons in the bundle's order with their textures, an optional skin file
// missing, and Back clearing the location and the cache.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/render/image_codec.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "facepaint/facepaint_texts.h"
#include "facepaint/ar_face_swapper.h"
#include "facepaint/facepaint_scenes.h"
#include "facepaint/game_manager.h"
#include "facepaint/load_asset_bundle.h"
#include "facepaint/mask_icon_button.h"
#include "facepaint/native_share.h"
#include "facepaint/popup.h"
#include "facepaint/popup_language.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/face/face_manager.h"
#include "platform/http/curl_http_client.h"
#include "platform/permissions.h"
#include "platform/preference_store.h"
#include "platform/settings.h"
#include "tests/support/loopback_server.h"
#include "tests/support/step_until.h"
#include "tests/support/temp_dir.h"

using namespace Terrace;
using namespace Terrace::Testing;

namespace {

// The encoder's byte vector is copied into a string because pictures and text files alike are
// handed to the bundle writer as strings.
std::string Png(Color32 c, int w = 4, int h = 4) {
  Texture t(w, h);
  t.Fill(c);
  auto b = EncodePng(t).Value();
  return std::string(b.begin(), b.end());
}
std::string Jpg(Color32 c) {
  Texture t(8, 8);
  t.Fill(c);
  auto b = EncodeJpeg(t, 90).Value();
  return std::string(b.begin(), b.end());
}

// What one team's bundle holds. The defaults describe a complete team with PNG splashes; a test
// changes one or two fields to take something away.
struct TeamBundle {
  // Out of alphabetical order on purpose, so that a catalogue which sorted its masks would fail
  // the order check.
  std::vector<std::string> masks{"c", "a", "b"};
  bool jpgSplash = false;
  bool optionalSkin = true;
  // Left empty, the hashtag file is not put in the bundle at all.
  std::string hashtags = "#marisma";
};

// The bundle bytes, assets in the order given (masks' icons in `masks` order).
std::string MakeBundle(const TeamBundle& t) {
  BundleWriter w("facepaintbundle");
  // Name ending and encoding change together, so a JPEG-only team has no PNG splash under any of
  // the four names.
  for (const char* s : {"splash_iphonex", "splash_iOS_standard", "splash_tab", "splash_android_standard"})
    EXPECT_TRUE(w.Add(std::string("assets/images/splash/") + s + (t.jpgSplash ? ".jpg" : ".png"), AssetKind::Image,
                      t.jpgSplash ? Jpg({200, 0, 0, 255}) : Png({200, 0, 0, 255})));
  // Gives the masks different colours, 10, 50 and 90 for the default three, so their pictures
  // differ in content as well as in name.
  uint8_t shade = 10;
  for (const std::string& m : t.masks) {
    // The two files belong together by name: the part of the icon's file name before the
    // underscore, "c" in c_icon.png, is the name of the design c.png.
    EXPECT_TRUE(w.Add("assets/images/mask_icons/" + m + "_icon.png", AssetKind::Image, Png({0, shade, 0, 255})));
    EXPECT_TRUE(w.Add("assets/resources/" + m + ".png", AssetKind::Image, Png({shade, 0, 0, 255}, 8, 8)));
    shade = static_cast<uint8_t>(shade + 40);
  }
  for (const char* s : {"mask_button.png", "mask_button_tap.png", "headline_bar.png", "headline_bar_sponsor.png",
                        "photo_frame.png", "photo_frame_capture.png", "camera_button.png", "bottom_cam_seg.png",
                        "bottom_cam_seg_logo.png", "back_button.png"})
    EXPECT_TRUE(w.Add(std::string("assets/images/ui/") + s, AssetKind::Image, Png({1, 2, 3, 255})));
  if (t.optionalSkin) {
    EXPECT_TRUE(w.Add("assets/images/ui/photo_frame_sponsor_top_left.png", AssetKind::Image, Png({9, 9, 9, 255})));
  }
  if (!t.hashtags.empty()) {
    EXPECT_TRUE(w.Add("assets/resources/file/hashtags.txt", AssetKind::Text, t.hashtags));
  }
  return w.Finish().Value();
}

// Holds what outlasts a single visit: the content host, the preferences, the permissions and the
// bundle cache. A player is made anew by Visit() and gets these same objects, so a second visit
// finds what the first one left behind. Tests change the fields first and then call Visit().
struct FacepaintSession : testing::Test {
  LoopbackServer server;
  TempDir dir{"terrace-facepaint"};
  std::unique_ptr<TestPlayer> p;
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<TestPermissions> permissions = std::make_shared<TestPermissions>();
  std::shared_ptr<BundleCache> cache;
  // The request handlers read these when a request arrives, so calling Serve() again changes what
  // the host offers without registering the routes anew.
  std::string bundle, manifestBundle;
  std::string otherBundle, otherManifest;  // a second team's, at /team2/

  void SetUp() override {
    Serve(TeamBundle{});
    // The location itself has to answer, if only with an empty body; a visit to an address that is
    // not there ends at the team picker.
    server.Get("/team/", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    server.Get("/team/Android/Android", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(manifestBundle, "application/octet-stream");
    });
    server.Get("/team/Android/facepaintbundle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(bundle, "application/octet-stream");
    });
    server.Get("/team2/", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    server.Get("/team2/Android/Android", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(otherManifest, "application/octet-stream");
    });
    server.Get("/team2/Android/facepaintbundle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(otherBundle, "application/octet-stream");
    });
    ASSERT_TRUE(server.Start());
    cache = std::make_shared<BundleCache>((dir / "bundles").string());
    // With both permissions given, a visit goes from the splash to the camera without the popup.
    // Tests of the popup take them away before Visit().
    permissions->Set(kCameraPermission, PermissionState::Granted);
    permissions->Set(kStoragePermission, PermissionState::Granted);
    PrefKeys::facepaint_url.Write(*prefs, server.Url("/team/"));
    PrefKeys::SplashText.Write(*prefs, "Pinta tu cara");
    PrefKeys::ErrorText.Write(*prefs, "Inténtalo más tarde");
  }
  // Ends the player while the host, the cache and the temporary folder it may still be using
  // exist.
  void TearDown() override { p.reset(); }
  void Serve(const TeamBundle& t) { Serve(t, bundle, manifestBundle); }
  // The order matters: the manifest records the hash of the finished bundle bytes, so those are
  // made first. Any change to the team's content changes the hash, and that is what tells a cached
  // copy from a new one. The manifest travels as a text asset in a bundle of its own.
  void Serve(const TeamBundle& t, std::string& bundleBytes, std::string& manifestBytes) {
    bundleBytes = MakeBundle(t);
    AssetBundleManifest m;
    m.Add("facepaintbundle", Hash128::Of(bundleBytes));
    BundleWriter w("Android");
    ASSERT_TRUE(w.Add(kManifestAssetName, AssetKind::Text, m.ToText()));
    manifestBytes = w.Finish().Value();
  }
  // A fresh player (a visit), started at the face paint start scene.
  void Visit() {
    // The old player has to end before the new one is made; a plain assignment would build the
    // second while the first is still alive, and the players' log captures nest.
    p.reset();
    p = StartPlayer(prefs, permissions, cache);
  }
  // A player on its own preferences, permissions and bundle cache, at the start scene.
  std::unique_ptr<TestPlayer> StartPlayer(std::shared_ptr<MemoryPreferenceStore> store,
                                          std::shared_ptr<TestPermissions> granted, std::shared_ptr<BundleCache> bundles) {
    auto started = std::make_unique<TestPlayer>();
    Player& player = started->player();
    // The services go in before Boot, which starts the scene that relies on them.
    player.services().Provide<PreferenceStore>(std::move(store));
    player.services().Provide<PermissionService>(std::move(granted));
    player.services().Provide<BundleCache>(std::move(bundles));
    if (!camera.empty()) {
      auto settings = std::make_shared<Settings>();
      settings->values["TERRACE_CAMERA"] = camera;
      player.services().Provide<Settings>(settings);
    }
    // Requests go over a real connection to the loopback host, so tests wait in real time with
    // Until() and do not count frames for a download.
    InstallHttpClient(player, CurlHttpClient::Create().Value());
    player.scenes().Register(Build::kFacepaintStart, "FacepaintStart", Facepaint::BuildFacepaintStartScene);
    player.scenes().Register(Build::kFacepaintCamera, "FacepaintCamera", Facepaint::BuildFacepaintCameraScene);
    // The empty builder is enough for most tests, since they only ask whether this scene was
    // reached.
    if (startScene == Build::kFacepaintTeams)  // the start scene's session under another index
      player.scenes().Register(Build::kFacepaintTeams, "FacepaintTeams", Facepaint::BuildFacepaintStartScene);
    else
      player.scenes().Register(Build::kFacepaintTeams, "FacepaintTeams", [](Player&) {});
    player.scenes().Register(0, "Start", [](Player&) {});
    started->Boot(startScene);
    return started;
  }
  int startScene = Build::kFacepaintStart;
  std::string camera;  // the settings' camera; "" provides no settings
  // A tap through the event system at the centre of the active UI object of that name.
  void Tap(std::string_view name) {
    // A failed assertion here leaves only this helper; the calling test records the failure and
    // carries on.
    auto at = LocateUiObject(p->player(), name);
    ASSERT_TRUE(at) << "no active " << name;
    p->Tap(*at);
  }
  bool Until(const std::function<bool()>& c) { return StepRealtimeUntil(*p, c); }
  int ActiveScene() { return (*p)->scenes().ActiveScene().buildIndex; }
  // Searches inactive objects too, and gives null when there is no panel, so callers assert it
  // before reading its alpha.
  CanvasGroup* Warning() {
    GameObject* g = (*p)->Find("WarningPanel", IncludeInactive::Yes);
    return g ? g->GetComponent<CanvasGroup>() : nullptr;
  }
  // Counts over all visits of a test, and only fetches of the first team's bundle: the manifest
  // and the HEAD requests do not add to it.
  size_t BundleDownloads() const {
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.method == "GET" && r.path == "/team/Android/facepaintbundle";
    return n;
  }
  // Being in the camera scene is not enough, since the catalogue fills in later frames; its canvas
  // being switched on marks the end of that. Instance() answers for the player whose state is
  // entered, so this suits tests with a single player.
  bool CatalogueBuilt() {
    auto* c = Facepaint::LoadAssetBundle::Instance();
    return ActiveScene() == Build::kFacepaintCamera && c && c->UICanvas.Get() && c->UICanvas.Get()->ActiveSelf();
  }
};

TEST(FacepaintSplash, TheAspectRatioPicksTheSplash) {
  struct Case {
    int w, h, n, i;
    std::string first;
  };
  // The size is reduced by its greatest common divisor: 1200 x 1920 divided by 240 gives 5:8, and
  // 1080 x 2340 divided by 180 gives 6:13. The two 9:16 sizes therefore share a splash.
  const Case cases[] = {
      {720, 1280, 9, 16, "assets/images/splash/splash_iOS_standard.png"},
      {1080, 1920, 9, 16, "assets/images/splash/splash_iOS_standard.png"},
      {1200, 1920, 5, 8, "assets/images/splash/splash_android_standard.png"},
      {1080, 1800, 3, 5, "assets/images/splash/splash_tab.png"},
      {1080, 2340, 6, 13, "assets/images/splash/splash_iphonex.png"},
  };
  for (const Case& c : cases) {
    const auto r = Facepaint::ComputeAspectRatio(c.w, c.h);
    EXPECT_EQ(r.n, c.n) << c.w << "x" << c.h;
    EXPECT_EQ(r.i, c.i) << c.w << "x" << c.h;
    const auto names = Facepaint::SplashNamesFor(r);
    EXPECT_EQ(names.first, c.first);
    // Takes off the four characters of ".png" and puts ".jpg" in their place.
    EXPECT_EQ(names.fallback, c.first.substr(0, c.first.size() - 4) + ".jpg");
  }
}

TEST(FacepaintCatalogue, TheMaskNameIsTheIconsFileNameUpToItsFirstUnderscore) {
  EXPECT_EQ(Facepaint::MaskNameOfIcon("assets/images/mask_icons/abc_icon.png"), "abc");
  // With no underscore to stop at, the whole file name is kept, ending included.
  EXPECT_EQ(Facepaint::MaskNameOfIcon("assets/images/mask_icons/abc.png"), "abc.png");
  EXPECT_EQ(Facepaint::MaskNameOfIcon("assets/images/mask_icons/a_b_c.png"), "a");
}

TEST_F(FacepaintSession, SplashThenCameraSceneWithTheMasksInTheBundlesOrder) {
  Visit();
  // The object can be there before its picture is, so the wait is for the sprite.
  ASSERT_TRUE(Until([&] {
    GameObject* s = (*p)->Find("SplashImage");
    return s && s->GetComponent<Image>()->sprite;
  }));
  EXPECT_EQ((*p)->Find("SplashImage")->GetComponentInChildren<Text>()->text, "Pinta tu cara");
  // Checked while the splash is up: the move to the camera scene comes later, without any input.
  EXPECT_EQ(ActiveScene(), Build::kFacepaintStart);
  ASSERT_TRUE(Until([&] { return CatalogueBuilt(); }));
  EXPECT_FALSE(p->log().Contains("Showing PopUp"));

  auto* swapper = (*p)->FindObjectOfType<Facepaint::ARFaceSwapper>();
  ASSERT_TRUE(swapper);
  ASSERT_EQ(swapper->faceTexs.size(), 3u);
  std::vector<std::string> order;
  for (auto& t : swapper->faceTexs) order.push_back(t ? t->name : "none");
  EXPECT_EQ(order, (std::vector<std::string>{"assets/resources/c.png", "assets/resources/a.png", "assets/resources/b.png"}));
  EXPECT_EQ(swapper->ARMat->GetTexture("_MainTex"), swapper->faceTexs[0]) << "the first design is worn at once";
  EXPECT_TRUE(swapper->aRFaceManager.Get()->Enabled());
  EXPECT_EQ(GameManager::instance()->HashTagText, "#marisma");
  EXPECT_FALSE(GameManager::instance()->asset_bundle->FileDataLoaded()) << "the file data goes once built";

  // A tap on the third button wears its design and marks only it.
  ASSERT_EQ(swapper->faceButtons.size(), 3u);
  swapper->faceButtons[2].Get()->Button_Click();
  EXPECT_EQ(swapper->ARMat->GetTexture("_MainTex"), swapper->faceTexs[2]);
  auto* catalogue = Facepaint::LoadAssetBundle::Instance();
  int marked = 0;
  // Counting every button whose picture is not the default also catches an earlier mark that was
  // not taken off.
  for (auto& b : swapper->faceButtons)
    marked += b.Get()->gameObject().GetComponent<Image>()->sprite != catalogue->defaultSprite;
  EXPECT_EQ(marked, 1);
}

TEST_F(FacepaintSession, ALocationWithoutItsTrailingSlashIsAManifestError) {
  // The bare address must answer as well, or the visit would end at the team picker. This way the
  // location passes and the missing slash shows up only at the manifest.
  server.Get("/team", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
  PrefKeys::facepaint_url.Write(*prefs, server.Url("/team"));
  Visit();
  ASSERT_TRUE(Until([&] { return p->log().Contains("Manifest Error"); }));
  ASSERT_TRUE(Warning());
  EXPECT_EQ(Warning()->alpha, 1);
  EXPECT_EQ((*p)->Find("WarningPanel")->GetComponentInChildren<Text>()->text, "Inténtalo más tarde");
  // With no manifest there is no hash to ask for, so the bundle is not fetched.
  EXPECT_EQ(BundleDownloads(), 0u);
}

// No team's bundles where the stored address points (out of date, or none stored): the
// team picker, not a dead end; the stale address goes.
TEST_F(FacepaintSession, AnOutOfDateOrMissingLocationOpensTheTeamPicker) {
  // Three ways to have no usable location: an address the host does not know, nothing stored, and
  // text that is no address.
  for (const std::string& url : {server.Url("/nowhere/"), std::string(), std::string("not an address")}) {
    PrefKeys::facepaint_url.Write(*prefs, url);
    Visit();
    p->RunFrames(2);
    EXPECT_EQ(ActiveScene(), Build::kFacepaintTeams) << url;
    EXPECT_EQ(PrefKeys::facepaint_url.Read(*prefs), "");
    EXPECT_FALSE(GameManager::instance()) << "the picker's continue starts a fresh session";
  }
  // Each visit replaces the player and its log, so this reads the log of the last address only.
  EXPECT_TRUE(p->log().ContainsSubstring("opening the team picker"));
}

// The club not answering: the reason in the fan's language with a retry and a way back;
// the location is tried again by itself, and the feature carries on once it answers.
TEST_F(FacepaintSession, AnUnreachableClubShowsARetryInTheFansLanguageAndCarriesOnWhenItAnswers) {
  // The stored locale has a region and an underscore, yet the texts expected below are those of
  // plain "ca".
  PrefKeys::facepaint_locale.Write(*prefs, "ca_ES");
  // Atomic because the handler runs off the test's thread, and shared because the server, a member
  // of the fixture, can outlive this test's local variables.
  auto away = std::make_shared<std::atomic<bool>>(true);
  server.Head("/team/", [away](const httplib::Request&, httplib::Response& res) {
    if (*away) std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the check's 1.2 s
    res.status = 200;
  });
  Visit();
  // The warning is expected as soon as Visit() returns, before the test has run any frame of its
  // own.
  ASSERT_TRUE(Warning());
  EXPECT_EQ(Warning()->alpha, 1);
  EXPECT_TRUE(Warning()->blocksRaycasts);
  const auto& catalan = Facepaint::FacepaintTextsOf("ca");
  EXPECT_EQ((*p)->Find("WarningPanel")->GetComponentInChildren<Text>()->text, catalan.connection);
  EXPECT_EQ((*p)->Find("retryButton")->GetComponentInChildren<Text>()->text, catalan.retry);
  EXPECT_EQ((*p)->Find("warningBackButton")->GetComponentInChildren<Text>()->text, catalan.back);
  // A retry while the club is still away keeps the warning.
  Tap("retryButton");
  EXPECT_TRUE(p->log().Contains("Retrying"));
  const std::string failed = server.Url("/team/") + " doesn't exist: ";
  ASSERT_TRUE(Until([&] {
    // The first such line comes from the visit itself, so two of them mean that a later attempt
    // has failed as well.
    size_t n = 0;
    for (const std::string& line : p->log().Lines()) n += line.starts_with(failed);
    return n >= 2;
  }));
  EXPECT_EQ(Warning()->alpha, 1);
  EXPECT_EQ(ActiveScene(), Build::kFacepaintStart);
  // Back: the warning's retry finds it by itself.
  *away = false;
  ASSERT_TRUE(Until([&] { return CatalogueBuilt(); }));
  // The failed attempts stopped at the location and fetched no bundle, so the successful one
  // accounts for the single download.
  EXPECT_EQ(BundleDownloads(), 1u);
}

// The warning's back control and the back key both return to the club app.
TEST_F(FacepaintSession, TheWarningsBackControlAndTheBackKeyReturnToTheClubApp) {
  // Far longer than the location check waits, so the warning comes up in both rounds.
  server.SetDelay("/team/", std::chrono::milliseconds(3000));
  for (const bool key : {false, true}) {
    // Written again each round, because leaving clears it.
    PrefKeys::facepaint_url.Write(*prefs, server.Url("/team/"));
    Visit();
    ASSERT_EQ(Warning()->alpha, 1);
    // Starts from a value other than -1, so that the -1 below can only have been written by the
    // way back.
    PrefKeys::scene_id.Write(*prefs, 1);
    if (key) {
      p->Back();
      p->RunFrames(2);
    } else {
      Tap("warningBackButton");
    }
    EXPECT_EQ(PrefKeys::scene_id.Read(*prefs), -1) << (key ? "key" : "control");
    EXPECT_EQ(PrefKeys::facepaint_url.Read(*prefs), "");
  }
}

// The splash belongs to the start scene: the same session in any other scene reports
// the error instead.
TEST_F(FacepaintSession, TheSplashShowsOnlyInTheStartScene) {
  // Makes StartPlayer register the face paint start scene under the team picker's index and boot
  // there.
  startScene = Build::kFacepaintTeams;
  Visit();
  ASSERT_TRUE(Until([&] { return p->log().Contains("ReportError"); }));
  // The splash object exists but stays switched off, so the search has to include inactive
  // objects.
  GameObject* splash = (*p)->Find("SplashImage", IncludeInactive::Yes);
  ASSERT_TRUE(splash);
  EXPECT_FALSE(splash->ActiveSelf());
  EXPECT_EQ(Warning()->alpha, 1);
  // Runs on for a while so that a move to the next scene would have had time to show in the log.
  p->RunSeconds(2.5);
  EXPECT_FALSE(p->log().Contains("Loading Next Scene"));
}

TEST_F(FacepaintSession, ABundleWithOnlyJpgSplashesStillShowsTheSplash) {
  TeamBundle t;
  t.jpgSplash = true;
  Serve(t);
  Visit();
  ASSERT_TRUE(Until([&] {
    GameObject* s = (*p)->Find("SplashImage");
    return s && s->GetComponent<Image>()->sprite;
  }));
  // The .jpg ending shows that the fallback was taken. The name is expected in lower case although
  // the bundle was written with "iOS" in it.
  EXPECT_EQ((*p)->Find("SplashImage")->GetComponent<Image>()->sprite->texture->name,
            "assets/images/splash/splash_ios_standard.jpg");
  EXPECT_FALSE(p->log().Contains("ReportError"));
}

TEST_F(FacepaintSession, ACachedBundleIsUsedWithoutADownloadAndANewHashDownloadsAgain) {
  Visit();
  ASSERT_TRUE(Until([&] { return CatalogueBuilt(); }));
  EXPECT_EQ(BundleDownloads(), 1u);
  Visit();
  ASSERT_TRUE(Until([&] { return CatalogueBuilt(); }));
  EXPECT_EQ(BundleDownloads(), 1u) << "same hash: the kept bundle";

  TeamBundle t;
  t.hashtags = "#nueva";
  // Only the hashtag text differs, which is enough to change the bytes, the hash in the manifest,
  // and so the version asked for.
  Serve(t);
  Visit();
  ASSERT_TRUE(Until([&] { return CatalogueBuilt(); }));
  // The count runs on from the first two visits: one download for the old version and one for the
  // new.
  EXPECT_EQ(BundleDownloads(), 2u);
  // Shows that the content in use is the new bundle's and not the kept copy's.
  EXPECT_EQ(GameManager::instance()->HashTagText, "#nueva");
}

TEST_F(FacepaintSession, TheCameraGrantedAloneCountsAsThePair) {
  permissions->Set(kStoragePermission, PermissionState::Denied);
  Visit();
  ASSERT_TRUE(Until([&] { return ActiveScene() == Build::kFacepaintCamera; }));
  EXPECT_FALSE(p->log().Contains("Showing PopUp"));
  ASSERT_TRUE(Until([&] { return CatalogueBuilt(); }));
  (*p)->Step();
  // Read after one more frame, to give the camera screen the chance to complain about the missing
  // storage permission.
  EXPECT_FALSE(p->log().Contains("Some permission(s) are not granted..."));
}

TEST_F(FacepaintSession, NeitherPermissionShowsThePopupWhoseAcceptOpensTheCamera) {
  permissions->Set(kStoragePermission, PermissionState::Denied);
  // Set() fixes the state found at the start, and AnswerWith() the reply once the system is asked.
  // Here the fan is asked and refuses both.
  permissions->Set(kCameraPermission, PermissionState::ShouldAsk);
  permissions->AnswerWith(kCameraPermission, PermissionState::Denied);
  permissions->AnswerWith(kStoragePermission, PermissionState::Denied);
  Visit();
  ASSERT_TRUE(Until([&] { return p->log().Contains("Showing PopUp"); }));
  EXPECT_TRUE(p->log().Contains("PopUp active"));
  EXPECT_EQ(ActiveScene(), Build::kFacepaintStart);
  (*p)->FindObjectOfType<Popup>()->GDPR(true);
  // Accepting makes one request, and although the answer is a refusal the camera scene opens all
  // the same; the refusal is reported there, on the panel.
  ASSERT_EQ(permissions->Requests().size(), 1u);
  ASSERT_TRUE(Until([&] { return ActiveScene() == Build::kFacepaintCamera; }));
  // Written once the camera scene is already open, so the panel has to read the text when it is
  // shown.
  PrefKeys::cameraPermissions.Write(*prefs, "Necesitamos la cámara");
  ASSERT_TRUE(Until([&] { return p->log().Contains("Some permission(s) are not granted..."); }));
  auto* panel = (*p)->Find("CameraPermissionPanel");
  EXPECT_EQ(panel->GetComponent<CanvasGroup>()->alpha, 1);
  EXPECT_EQ(panel->GetComponentInChildren<Text>()->text, "Necesitamos la cámara");
}

TEST_F(FacepaintSession, ATeamWithoutAnOptionalSkinFileKeepsTheAuthoredImage) {
  TeamBundle t;
  // Two files are missing from this bundle, the corner picture and the hashtags, and neither may
  // keep the catalogue from being built.
  t.optionalSkin = false;
  t.hashtags.clear();
  Serve(t);
  Visit();
  ASSERT_TRUE(Until([&] { return ActiveScene() == Build::kFacepaintCamera; }));
  // The authored corner picture, set before the catalogue's first load.
  auto authored = Sprite::Create(std::make_shared<Texture>(2, 2));
  Image* corner = (*p)->Find("TopLeftCornerLogo", IncludeInactive::Yes)->GetComponent<Image>();
  corner->sprite = authored;
  ASSERT_TRUE(Until([&] { return CatalogueBuilt(); }));
  EXPECT_EQ(corner->sprite, authored);
  // The aspect setting is left alone together with the sprite when there is no file to load.
  EXPECT_FALSE(corner->preserveAspect);
  // The counterpart: a skin file that is in the bundle does get loaded in the same pass.
  Image* frame = (*p)->Find("TeamFrame")->GetComponent<Image>();
  ASSERT_TRUE(frame->sprite);
  EXPECT_EQ(frame->sprite->texture->name, "assets/images/ui/photo_frame.png");
  EXPECT_EQ(GameManager::instance()->HashTagText, "") << "no hashtags.txt";
}

TEST_F(FacepaintSession, BackClearsTheLocationAndTheCache) {
  Visit();
  ASSERT_TRUE(Until([&] { return CatalogueBuilt(); }));
  PrefKeys::scene_id.Write(*prefs, 1);
  GameManager::instance()->Back();
  EXPECT_EQ(PrefKeys::facepaint_url.Read(*prefs), "");
  EXPECT_EQ(PrefKeys::scene_id.Read(*prefs), -1);
  // A cached bundle is looked up by address and hash together, so this asks for exactly the
  // version the visit downloaded.
  EXPECT_FALSE(cache->IsVersionCached(server.Url("/team/Android/facepaintbundle"), Hash128::Of(bundle)));
  // Starting again without a new location opens the team picker.
  Visit();
  p->RunFrames(2);
  EXPECT_EQ(ActiveScene(), Build::kFacepaintTeams);
}

// The popup's texts come from the voting document's face paint block in the host's
// language, and the camera-permission line from the voting texts of that language.
TEST_F(FacepaintSession, ThePopupSpeaksTheHostsLanguage) {
  const std::string document = R"({"motm": {"es": {"cameraPermission": "Sin cámara"}, "ca": {"cameraPermission": "Sense càmera"},
      "en": {"cameraPermission": "No camera"}},
    "facepaint": {"popUp": {"popUpButtonColor": "#00FF00",
      "es": {"title": "Píntate", "accept": "ACEPTAR", "photoText": "Cámara"},
      "ca": {"title": "Pinta't", "accept": "ACCEPTA", "photoText": "Càmera"},
      "en": {"title": "Paint", "accept": "ACCEPT", "photoText": "Camera"}}}})";
  server.Get("/config.json", [document](const httplib::Request&, httplib::Response& res) {
    res.set_content(document, "application/json");
  });
  PrefKeys::unity_config.Write(*prefs, server.Url("/config.json"));
  struct Case {
    const char* locale;  // nullptr: the key absent
    const char* title;
    const char* accept;
    const char* camera;
    const char* permission;
  };
  // Between them the rows cover a region that is dropped ("ca-ES"), capitals that do not matter
  // ("EN-GB"), a language the document lacks, and no language at all. The last two end up with the
  // Spanish texts.
  for (const Case& c : {Case{"ca-ES", "Pinta't", "ACCEPTA", "Càmera", "Sense càmera"},
                        Case{"en", "Paint", "ACCEPT", "Camera", "No camera"},
                        Case{"fr-FR", "Píntate", "ACEPTAR", "Cámara", "Sin cámara"},
                        Case{"EN-GB", "Paint", "ACCEPT", "Camera", "No camera"},
                        Case{nullptr, "Píntate", "ACEPTAR", "Cámara", "Sin cámara"}}) {
    // The preferences are shared by all the rounds, so the absent case has to delete what the
    // round before it wrote.
    if (c.locale)
      PrefKeys::feature_locale.Write(*prefs, c.locale);
    else
      prefs->DeleteKey(PrefKeys::feature_locale.name);
    Visit();
    auto* popup = (*p)->FindObjectOfType<Popup>();
    ASSERT_TRUE(popup);
    // "Face paint" is the title the popup has before the document arrives; once it changes, the
    // texts can be compared.
    ASSERT_TRUE(Until([&] { return popup->title.Get()->text != "Face paint"; })) << (c.locale ? c.locale : "absent");
    EXPECT_EQ(popup->title.Get()->text, c.title);
    EXPECT_EQ(popup->yes.Get()->text, c.accept);
    EXPECT_EQ(popup->camera.Get()->text, c.camera);
    EXPECT_EQ(PrefKeys::cameraPermissions.Read(*prefs), c.permission);
    // The colour comes from the document's #00FF00, read as green 1 with full opacity.
    EXPECT_EQ(popup->yesButton.Get()->color, (Vector4{0, 1, 0, 1}));
  }
}

// Declining the popup (a tap on its decline control) leaves for the club app and forgets
// the team's address, so the next visit asks for a team again.
TEST_F(FacepaintSession, DecliningThePopupLeavesAndForgetsTheTeam) {
  permissions->Set(kStoragePermission, PermissionState::Denied);
  permissions->Set(kCameraPermission, PermissionState::Denied);
  Visit();
  // The decline control can be tapped only once the popup is up, so the wait is for that line.
  ASSERT_TRUE(Until([&] { return p->log().Contains("PopUp active"); }));
  PrefKeys::scene_id.Write(*prefs, 1);
  Tap("noButton");
  EXPECT_TRUE(p->log().Contains("ANDROID QUIT"));
  EXPECT_EQ(PrefKeys::facepaint_url.Read(*prefs), "");
  EXPECT_EQ(PrefKeys::scene_id.Read(*prefs), -1);
  // Declining must end the matter inside the app: no request reaches the permission service.
  EXPECT_TRUE(permissions->Requests().empty()) << "nothing asked of the system";
  EXPECT_FALSE((*p)->Find("PopUp")) << "the popup is gone for good";
}

// The popup's own rule: with the permissions given it shows only when the document asks
// for it every time.
TEST_F(FacepaintSession, ThePopupShowsWithThePermissionsGivenOnlyWhenTheDocumentAsksAlways) {
  for (const bool always : {false, true}) {
    const std::string document = std::string(R"({"facepaint": {"showPopUpAlways": )") + (always ? "true" : "false") +
                                 R"(, "popUp": {"popUpButtonColor": "#00FF00"}}})";
    server.Get("/config.json", [document](const httplib::Request&, httplib::Response& res) {
      res.set_content(document, "application/json");
    });
    PrefKeys::unity_config.Write(*prefs, server.Url("/config.json"));
    Visit();
    auto* popup = (*p)->FindObjectOfType<Popup>();
    ASSERT_TRUE(popup);
    // The document sets no texts here, so the button's colour is the sign that it has been read.
    // Going on earlier would test the popup before it knew the setting.
    ASSERT_TRUE(Until([&] { return popup->yesButton.Get()->color == Vector4{0, 1, 0, 1}; }));
    // Called directly, so the popup's decision is tested without waiting for the splash to run its
    // course.
    popup->LoadNextScene();
    auto* group = popup->popUpGo.Get()->GetComponent<CanvasGroup>();
    EXPECT_EQ(group->alpha, always ? 1 : 0) << "showPopUpAlways " << always;
    EXPECT_EQ(group->blocksRaycasts, always);
  }
}

// Without a camera the camera screen says so, in the fan's language, instead of a black
// frame and no word.
TEST_F(FacepaintSession, WithoutACameraTheCameraScreenSaysSo) {
  // A path with no file behind it, set before Visit() because the settings are provided while the
  // player is being made.
  camera = (dir / "no-such-camera.mp4").string();
  PrefKeys::facepaint_locale.Write(*prefs, "eu_ES");
  Visit();
  // The missing camera does not hold up the catalogue; the masks and the canvas still come up.
  ASSERT_TRUE(Until([&] { return CatalogueBuilt(); }));
  GameObject* label = (*p)->Find("NoCameraText");
  ASSERT_TRUE(label) << "shown with the camera screen";
  EXPECT_EQ(label->GetComponent<Text>()->text, Facepaint::FacepaintTextsOf("eu").noCamera);
  EXPECT_TRUE(p->log().ContainsSubstring("Face tracking off: "));
}

}  // namespace

// Two fans in one process, each with their own face paint on another team, stepped in
// turn: each scene's parts reach only that fan's session, document holder, texts and face
// swapper, so each wears their own team's designs and shares their own team's hashtags.
TEST_F(FacepaintSession, TwoFansEachReachOnlyTheirOwnSessionAndScenesParts) {
  // Two masks against the other team's three, with other names and another hashtag, so that a
  // mix-up between the fans shows in a count, a name or a text.
  Serve(TeamBundle{.masks = {"x", "y"}, .hashtags = "#otro"}, otherBundle, otherManifest);
  auto otherPrefs = std::make_shared<MemoryPreferenceStore>();
  PrefKeys::facepaint_url.Write(*otherPrefs, server.Url("/team2/"));
  auto otherPermissions = std::make_shared<TestPermissions>();
  otherPermissions->Set(kCameraPermission, PermissionState::Granted);
  otherPermissions->Set(kStoragePermission, PermissionState::Granted);
  // A folder of its own, so that neither fan can be served from the other's kept bundles.
  auto otherCache = std::make_shared<BundleCache>((dir / "bundles-b").string());

  Visit();
  auto other = StartPlayer(otherPrefs, otherPermissions, otherCache);
  TestPlayer& a = *p;
  TestPlayer& b = *other;
  a.RunFrames(1);
  b.RunFrames(1);
  // The start scenes: the popup's record holds its own player's session, holder and texts.
  for (TestPlayer* fan : {&a, &b}) {
    Player& player = fan->player();
    const Facepaint::FacepaintParts& parts = player.FindObjectOfType<Popup>()->parts;
    EXPECT_EQ(parts.session.Get(), player.FindObjectOfType<GameManager>());
    EXPECT_EQ(parts.votingDocument.Get(), player.FindObjectOfType<MotmSubmodule::Config>());
    EXPECT_EQ(parts.language.Get(), player.FindObjectOfType<Facepaint::PopUpLanguage>());
    // The language part must hold the same document holder as the popup, not merely one of the
    // same kind.
    EXPECT_EQ(player.FindObjectOfType<Facepaint::PopUpLanguage>()->parts.votingDocument, parts.votingDocument);
  }

  // Asks the given fan's own player instead of going through Instance(), which answers for
  // whichever player is entered.
  auto built = [](TestPlayer& fan) {
    auto* catalogue = fan->FindObjectOfType<Facepaint::LoadAssetBundle>();
    return fan->scenes().ActiveScene().buildIndex == Build::kFacepaintCamera && catalogue &&
           catalogue->UICanvas.Get() && catalogue->UICanvas.Get()->ActiveSelf();
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Both players step in the same loop, so their downloads and scene changes overlap, which is
  // when shared state would mix. The time limit ends the loop if one of them never gets there, and
  // the assertion after it reports that.
  while (!(built(a) && built(b)) && std::chrono::steady_clock::now() < end) {
    a->Step();
    b->Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(built(a) && built(b)) << "a camera screen never came up";

  // The camera scenes: the catalogue and the photo reach their own fan's session and swapper.
  for (TestPlayer* fan : {&a, &b}) {
    Player& player = fan->player();
    auto* session = player.FindObjectOfType<GameManager>();
    auto* swapper = player.FindObjectOfType<Facepaint::ARFaceSwapper>();
    // Checked first, because two nulls would compare equal below and hide a missing part.
    ASSERT_TRUE(session && swapper);
    const Facepaint::FacepaintParts& parts = player.FindObjectOfType<Facepaint::LoadAssetBundle>()->parts;
    EXPECT_EQ(parts.session.Get(), session);
    EXPECT_EQ(parts.swapper.Get(), swapper);
    EXPECT_EQ(player.FindObjectOfType<Facepaint::NativeShare>()->parts.session.Get(), session);
  }
  auto* swapperA = a->FindObjectOfType<Facepaint::ARFaceSwapper>();
  auto* swapperB = b->FindObjectOfType<Facepaint::ARFaceSwapper>();
  EXPECT_EQ(swapperA->faceTexs.size(), 3u);
  EXPECT_EQ(swapperB->faceTexs.size(), 2u) << "the second fan's swapper got the first one's designs";
  EXPECT_EQ(a->FindObjectOfType<GameManager>()->HashTagText, "#marisma");
  EXPECT_EQ(b->FindObjectOfType<GameManager>()->HashTagText, "#otro");

  // The first fan taps their second design: only their face changes.
  a.RunSeconds(0.5);
  // The button names count from 1 and the designs from 0, so this button goes with faceTexs[1].
  auto second = LocateUiObject(a.player(), "MaskButtonIcon2");
  ASSERT_TRUE(second);
  a.Tap(*second);
  a.RunFrames(2);
  // The second fan runs the same number of frames after the tap, so that a change reaching the
  // wrong player would have time to appear.
  b.RunFrames(2);
  EXPECT_EQ(swapperA->ARMat->GetTexture("_MainTex"), swapperA->faceTexs[1]);
  EXPECT_EQ(swapperB->ARMat->GetTexture("_MainTex"), swapperB->faceTexs[0]);
  EXPECT_EQ(swapperB->faceTexs[0]->name, "assets/resources/x.png");

  // The later player ends first (the log captures nest).
  other.reset();
}
