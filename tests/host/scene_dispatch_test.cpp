// The start scene's dispatchers against a real content host on loopback: polling
// scene_id, the record delay, the face paint texts by language, failures of the
// language document, re-entry clean-up, and the common dispatcher's fixed table.
#include <gtest/gtest.h>

#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "host/common_scene_dispatcher.h"
#include "host/preference_keys.h"
#include "host/scene_dispatcher.h"
#include "host/scene_loading.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "apps/service/game_service.h"
#include "platform/settings.h"
#include "tests/host/club_app_bridge.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_player.h"

using namespace Terrace;
using Terrace::Testing::ClubAppBridge;
using Terrace::Testing::TempDir;
using Terrace::Testing::TestPlayer;

namespace {

// The entries differ in how much they carry: es has all eight texts, fr lacks HeaderText and ca
// has SplashText alone. The locale test relies on these gaps, so filling them in would change its
// expected values. The raw string starts directly with the XML declaration because nothing may
// stand before it in a document.
constexpr const char* kLanguages = R"(<?xml version="1.0" encoding="utf-8"?>
<Languages>
  <Language Code="es" SplashText="¡Pinta tu cara!" ErrorText="¡Error! Inténtalo más tarde" MediaSaveText="Guardado"
            CameraText="Cámara" ShareButtonText="Compartir" SaveButtonText="Guardar" DeleteButtonText="Borrar"
            HeaderText="Elige tu diseño"/>
  <Language Code="fr" SplashText="Peins ton visage" ErrorText="Erreur" MediaSaveText="Enregistré" CameraText="Caméra"
            ShareButtonText="Partager" SaveButtonText="Enregistrer" DeleteButtonText="Supprimer"/>
  <Language Code="ca" SplashText="Pinta't la cara"/>
</Languages>)";

// terrace-service on loopback, serving a content folder with the language document at
// its default path and a broken copy beside it.
struct Fixture : testing::Test {
  // Members are destroyed in reverse order, so the player goes before the service it fetches from,
  // and the service before the folder it serves. Keep this order when adding members.
  TempDir content{"terrace-dispatch"};
  std::unique_ptr<Service::GameService> service;
  // Null unless a test sets it before Boot; the player then runs without any host bridge.
  std::shared_ptr<HostBridge> bridge;
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::unique_ptr<TestPlayer> t;
  // This pointer and the two below refer to objects of the start scene. They are set when that
  // scene is built and must not be used after another scene has replaced it or the player has been
  // rebuilt.
  SceneDispatcher* dispatcher = nullptr;
  Text* errorText = nullptr;
  CanvasGroup* warning = nullptr;
  std::string languagePath;  // "": the default document on the content host

  void SetUp() override {
    content.WriteFile("kzq/shared/Unity/LanguageFacePaint.xml", kLanguages);
    // The Language element is still open when Languages closes, so the document is not well
    // formed.
    content.WriteFile("broken.xml", "<Languages><Language Code='es'></Languages>");
    // 64 * 1024 + 1 is 65537 bytes, one more than the 65536 the dispatcher accepts; the test below
    // expects both numbers in the log.
    content.WriteFile("huge.xml", "<Languages><Language Code='es' SplashText='" + std::string(64 * 1024 + 1, 'x') +
                                      "'/></Languages>");
    // The reference is written out as the characters &#0; so the C++ string itself holds no zero
    // byte and is not cut short. The NUL appears only when the XML is parsed.
    content.WriteFile("nul.xml", "<Languages><Language Code='es' SplashText='Pinta&#0;tu cara'/></Languages>");
    Service::ServiceConfig config;
    config.contentRoot = content.Path().string();
    config.logRequests = false;
    service = std::make_unique<Service::GameService>(config);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // service.
    ASSERT_TRUE(service->Start().Ok());
  }

  // The start scene with two records (ids 6 and 7) and two trivial feature scenes.
  void Boot() {
    t.reset();  // log captures nest: the old one must end before the new one starts
    // Frames of 0.1 s keep the runs short: the 0.5 s delay of a record lasts about five of them.
    t = std::make_unique<TestPlayer>(0.1);
    t->player().services().Provide<PreferenceStore>(prefs);
    auto settings = std::make_shared<Settings>();
    // The address comes from the running service, which SetUp has already started.
    settings->contentHost = service->Url();
    t->player().services().Provide<Settings>(settings);
    if (bridge) t->player().services().Provide<HostBridge>(bridge);
    auto http = CurlHttpClient::Create();
    ASSERT_TRUE(http.Ok());
    InstallHttpClient(t->player(), std::move(http).Value());
    t->player().scenes().Register(0, "Start", [this](Player& p) {
      GameObject& panel = p.CreateObject("WarningPanel");
      warning = &panel.AddComponent<CanvasGroup>();
      // The panel starts hidden and not interactable, so a later alpha of 1 shows that the
      // dispatcher turned it on.
      warning->alpha = 0;
      warning->interactable = false;
      errorText = &panel.CreateChild("errorText").AddComponent<Text>();
      GameObject& root = p.CreateObject("Dispatcher");
      dispatcher = &root.AddComponent<SceneDispatcher>();
      dispatcher->WarningPanel = warning;
      dispatcher->errorText = errorText;
      // The path is appended to the service's address as it stands, so a test's languagePath has
      // to begin with a slash.
      dispatcher->languageURL = languagePath.empty() ? std::string() : service->Url() + languagePath;
      // Both records wait 0.5 s and differ in their flag. The one for scene 6 must stay first,
      // because a test below changes its delay through index 0.
      dispatcher->sceneConfigurations = {{6, 6, false, 0.5f}, {7, 7, true, 0.5f}};
    });
    // Empty scenes are enough here, since the tests look only at which build index is active.
    for (int i : {1, 6, 7}) t->player().scenes().Register(i, "Scene" + std::to_string(i), [](Player&) {});
    t->Boot();
  }
  int Active() { return t->player().scenes().ActiveScene().buildIndex; }
};

using GlobalDispatcher = Fixture;

TEST_F(GlobalDispatcher, WithoutARequestItShowsLoadingAndFollowsALaterOne) {
  Boot();
  // About twenty frames pass with no scene_id stored, and the start scene must still be there
  // afterwards.
  t->RunSeconds(2);
  EXPECT_EQ(Active(), 0);
  EXPECT_EQ(errorText->text, "Cargando...");
  EXPECT_EQ(warning->alpha, 1);

  PrefKeys::scene_id.Write(*prefs, 6);
  // The wait is timed from the write. The accepted window of 0.6 plus or minus 0.15 runs from 0.45
  // to 0.75 s: the delay of 0.5 s, one frame of 0.1 s for the load, and about a frame of slack on
  // either side.
  const double written = t->Now();
  ASSERT_TRUE(t->RunUntil([&] { return Active() == 6; }, 3));
  // The 0.5 s delay of the record runs out, then the load lands at the end of a frame.
  EXPECT_NEAR(t->Now() - written, 0.6, 0.15);
  EXPECT_TRUE(t->log().ContainsSubstring("Loading after...-"));
}

TEST_F(GlobalDispatcher, ARequestWrittenBeforeStartLoadsAfterTheDelayEvenWithTheCameraFlag) {
  for (int id : {6, 7}) {
    SCOPED_TRACE(id);
    // The key is written before Boot, so the dispatcher finds the request as soon as it starts.
    // The second round overwrites the 6 left in the shared store.
    PrefKeys::scene_id.Write(*prefs, id);
    Boot();
    ASSERT_TRUE(t->RunUntil([&] { return Active() == id; }, 3));
    // Each round has a new player with its own clock, so Now is the time since that player began
    // and the lower bound shows that the delay was kept.
    EXPECT_GT(t->Now(), 0.45);
    EXPECT_LT(t->Now(), 0.85);
  }
}

TEST_F(GlobalDispatcher, ARecordWhoseDelayRanOutLoadsAtOnceWhenDispatchedAgain) {
  Boot();
  // A negative time stands for a delay that is already used up. The scene is then active after one
  // frame, where a fresh record would need about five.
  dispatcher->sceneConfigurations[0].time = -1;
  dispatcher->dispatchSceneTo(6);
  t->RunFrames(1);
  EXPECT_EQ(Active(), 6);
}

TEST_F(GlobalDispatcher, FacePaintTextsFollowTheLanguageOfTheLocale) {
  struct Case {
    std::string locale;
    std::string splash;  // after the load
    std::string header;
  };
  // The part of the locale before the underscore is compared with Code, so fr_CA finds the fr
  // entry although the document has nothing for Canada.
  const Case cases[] = {
      {"es_ES", "¡Pinta tu cara!", "Elige tu diseño"},
      {"fr_CA", "Peins ton visage", ""},          // a missing attribute gives ""
      {"ca_ES", "Pinta't la cara", ""},
      {"de_DE", "stored before", "stored header"},  // no element: the stored texts stay
      {"FR_fr", "stored before", "stored header"},  // codes match exactly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // The store outlives the player, so without this the texts of one locale could pass for the
    // result of the next.
    prefs->DeleteAll();
    // The stored texts tell three outcomes apart: replaced by the document, emptied by a missing
    // attribute, or left alone because no element matched.
    PrefKeys::SplashText.Write(*prefs, "stored before");
    PrefKeys::HeaderText.Write(*prefs, "stored header");
    PrefKeys::facepaint_locale.Write(*prefs, c.locale);
    Boot();
    t->RunFrames(2);
    EXPECT_EQ(PrefKeys::SplashText.Read(*prefs), c.splash);
    EXPECT_EQ(PrefKeys::HeaderText.Read(*prefs), c.header);
    // A language that is not in the document is no error: de_DE keeps its stored texts and logs
    // nothing about parsing.
    EXPECT_FALSE(t->log().Contains("Error parsing Language XML"));
  }
}

TEST_F(GlobalDispatcher, WithoutAStoredLocaleTheHostsLocaleChoosesTheLanguage) {
  Host::HostAppSettings host = Host::DefaultHostAppSettings();
  // The host reports its locale with a hyphen. The dispatcher turns fr-FR into fr_FR, and that
  // selects the fr entry as a stored locale would.
  host.locale = "fr-FR";
  // Set before Boot, which hands the bridge to the player only if there is one.
  bridge = std::make_shared<ClubAppBridge>(host);
  Boot();
  t->RunFrames(1);
  EXPECT_TRUE(t->log().Contains("Android lang: fr_FR"));
  EXPECT_TRUE(t->log().Contains("Locale: fr_FR"));
  EXPECT_EQ(PrefKeys::SplashText.Read(*prefs), "Peins ton visage");
}

TEST_F(GlobalDispatcher, WithoutAHostTheLocaleIsEnglish) {
  Boot();
  t->RunFrames(1);
  // With no bridge there is no host class to ask, which leaves this line in the log and makes
  // en_US the locale.
  EXPECT_TRUE(t->log().Contains("cls null"));
  EXPECT_TRUE(t->log().Contains("Locale: en_US"));
}

TEST_F(GlobalDispatcher, AMissingOrBrokenLanguageDocumentShowsTheErrorAndDispatchGoesOn) {
  // A text over 64 KB and a character reference to NUL break the document too; neither
  // reaches the preference store.
  for (std::string path : {"/missing.xml", "/broken.xml", "/huge.xml", "/nul.xml"}) {
    SCOPED_TRACE(path);
    prefs->DeleteAll();
    PrefKeys::scene_id.Write(*prefs, 6);
    PrefKeys::facepaint_locale.Write(*prefs, "es_ES");
    // The round with the missing document stores no error text, so it shows the built-in default;
    // the other three show the stored one.
    if (path != "/missing.xml") PrefKeys::ErrorText.Write(*prefs, "Stored error");
    languagePath = path;
    Boot();
    // One frame is enough for the error to appear, and the 0.5 s delay of the request has not run
    // out yet. The panel and label read below belong to the start scene, so they must be checked
    // before scene 6 replaces it.
    t->RunFrames(1);
    EXPECT_TRUE(t->log().Contains("Error parsing Language XML"));
    // The es element matches the stored locale in all of these broken documents, yet none of its
    // texts may be stored.
    EXPECT_FALSE(prefs->HasKey("SplashText"));
    if (path == "/huge.xml") {
      EXPECT_TRUE(t->log().Contains("Language document: SplashText is 65537 bytes long, more than 65536"));
    }
    if (path == "/nul.xml") {
      EXPECT_TRUE(t->log().ContainsSubstring("Language document: XML: character reference &#0; is not a Unicode character"));
    }
    EXPECT_EQ(errorText->text, path != "/missing.xml" ? "Stored error" : "Error! Please try again later!");
    EXPECT_EQ(warning->alpha, 1);
    EXPECT_TRUE(warning->interactable);
    EXPECT_TRUE(warning->blocksRaycasts);
    // The error panel does not hold up the request: scene 6 still loads while the warning is
    // showing.
    ASSERT_TRUE(t->RunUntil([&] { return Active() == 6; }, 3));
  }
}

TEST_F(GlobalDispatcher, EnteringAgainRemovesTheLeftoverFacePaintObjectsOnce) {
  // Objects kept from an earlier face paint run live in the persistent scene.
  t = std::make_unique<TestPlayer>(0.1);
  // The player is set up by hand because this start scene needs the leftover objects and a bare
  // dispatcher, without panel, label or HTTP client.
  t->player().services().Provide<PreferenceStore>(prefs);
  auto settings = std::make_shared<Settings>();
  settings->contentHost = service->Url();
  t->player().services().Provide<Settings>(settings);
  GameObject* manager = nullptr;
  GameObject* bundles = nullptr;
  t->player().scenes().Register(0, "Start", [&](Player& p) {
    manager = &p.CreateObject("GameManager");
    bundles = &p.CreateObject("AssetBundleManager");
    // Moving the two objects out of the start scene puts them where an earlier run would have left
    // them, so the scene's own unloading cannot be what removes them.
    p.DontDestroyOnLoad(*manager);
    p.DontDestroyOnLoad(*bundles);
    p.CreateObject("Dispatcher").AddComponent<SceneDispatcher>();
  });
  PrefKeys::from_unity.Write(*prefs, 1);
  t->Boot();
  // The weak handles are taken while both objects are alive. After the next frame the raw pointers
  // dangle, and only the handles can still be asked.
  Weak<GameObject> weakManager = manager, weakBundles = bundles;
  t->RunFrames(1);
  EXPECT_FALSE(weakManager);
  EXPECT_FALSE(weakBundles);
  // The clean-up uses up the flag by turning 1 into -1, which is why one entry is handled once.
  EXPECT_EQ(PrefKeys::from_unity.Read(*prefs), -1);
  EXPECT_EQ(t->log().Count("Calling Loading screen from Unity"), 1u);
}

// The host hands the player back and shows it again later with a new request, while the
// start scene stays loaded: the return (the application resumed) runs the same clean-up.
TEST_F(GlobalDispatcher, AReturnToTheRunningStartSceneCleansUpOnce) {
  Boot();
  // Lets the start run first, with no entry flag set. The object is created afterwards, so only
  // the resume can be what removes it.
  t->RunFrames(2);
  GameObject& manager = t->player().CreateObject("GameManager");
  t->player().DontDestroyOnLoad(manager);
  Weak<GameObject> weakManager = &manager;
  t->player().SetApplicationPause(true);
  PrefKeys::from_unity.Write(*prefs, 1);  // written by the host while the player is away
  t->RunFrames(1);
  // A frame run during the pause does not act on the flag; the clean-up waits for the resume.
  EXPECT_EQ(t->log().Count("Calling Loading screen from Unity"), 0u);
  t->player().SetApplicationPause(false);
  t->RunFrames(1);
  EXPECT_EQ(PrefKeys::from_unity.Read(*prefs), -1);
  EXPECT_EQ(t->log().Count("Calling Loading screen from Unity"), 1u);
  EXPECT_FALSE(weakManager);
  // A resume without a new entry does nothing more.
  t->player().SetApplicationPause(true);
  t->player().SetApplicationPause(false);
  EXPECT_EQ(t->log().Count("Calling Loading screen from Unity"), 1u);
}

// The global dispatcher's camera-permission error screen, and its ways out of the player.
TEST_F(GlobalDispatcher, ThePermissionErrorScreenAndTheWaysOut) {
  Boot();
  GameObject& screen = t->player().CreateObject("CameraErrorScreen");
  // Starts inactive, so that finding it active below shows that the error call switched it on.
  screen.SetActive(false);
  dispatcher->errorScreen = &screen;
  dispatcher->OnPermissionError(true);
  EXPECT_TRUE(screen.ActiveSelf());
  EXPECT_EQ(errorText->text,
            "Parece que no tenemos permiso para acceder a tu cámara.Vaya a la configuración de su dispositivo para "
            "habilitar el acceso a la cámara");
  dispatcher->OnPermissionError(false);
  EXPECT_FALSE(screen.ActiveSelf());

  // Makes sure nothing earlier has asked to quit, otherwise the check after Quit would prove
  // nothing.
  EXPECT_FALSE(t->player().QuitRequested());
  dispatcher->Quit();
  EXPECT_TRUE(t->player().QuitRequested());
  EXPECT_EQ(t->log().Count("Quitting Unity"), 1u);
  EXPECT_EQ(t->log().Count("Calling Exit Unity"), 1u);
  // A new player is needed because the first one already has its quit request. Its log starts
  // empty too, so the counts of 1 below belong to Back alone. The dispatcher pointer now refers to
  // the new scene.
  Boot();
  dispatcher->Back();  // releases what nothing holds, then the same way out
  EXPECT_TRUE(t->player().QuitRequested());
  EXPECT_EQ(t->log().Count("Quitting Unity"), 1u);
  EXPECT_EQ(t->log().Count("Calling Exit Unity"), 1u);
}

// The failed-start panel: the stored error text (or its default), the panel shown and
// its label set to the camera-permission text the voting scene hands over.
TEST_F(GlobalDispatcher, NextSceneLoaderShowsTheErrorPanel) {
  Boot();
  GameObject& panel = t->player().CreateObject("WarningPanel_GO");
  CanvasGroup& group = panel.AddComponent<CanvasGroup>();
  group.alpha = 0;
  // The loader is never given this label; it has to find the text below the panel by itself.
  Text& label = panel.CreateChild("Label").AddComponent<Text>();
  Text& permission = t->player().CreateObject("permission").AddComponent<Text>();
  NextSceneLoader& loader = t->player().CreateObject("Loader").AddComponent<NextSceneLoader>();
  loader.WarningPanel_GO = &panel;
  loader.permission = &permission;
  // The first call has neither a stored error text nor a source for the camera text, so the
  // permission text gets its default and the panel's label ends up empty.
  loader.ShowError();
  EXPECT_TRUE(t->log().Contains("Showing Error"));
  EXPECT_EQ(permission.text, "Please try again later!");
  EXPECT_EQ(group.alpha, 1);
  EXPECT_EQ(label.text, "");
  PrefKeys::ErrorText.Write(*prefs, "Inténtalo más tarde");
  // Now both sources exist, and each text goes to its own place: the stored error to the
  // permission text, the camera text to the panel's label.
  loader.cameraPermissionText = [] { return std::string("Necesitamos tu cámara"); };
  loader.ShowError();
  EXPECT_EQ(permission.text, "Inténtalo más tarde");
  EXPECT_EQ(label.text, "Necesitamos tu cámara");
}

// The player is a plain member here and each test boots it once. SetUp only registers the scenes,
// so a test can still write preferences before it calls Boot. Neither a content host nor a host
// bridge is provided.
struct CommonFixture : testing::Test {
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  TestPlayer t{0.1};
  QuillonCommon::SceneDispatcher* dispatcher = nullptr;
  Text* errorText = nullptr;
  void SetUp() override {
    t->services().Provide<PreferenceStore>(prefs);
    t->scenes().Register(0, "Start", [this](Player& p) {
      // Label, dispatcher and panel share one object, so keeping the dispatcher's object across a
      // load keeps all three.
      GameObject& root = p.CreateObject("Dispatcher");
      errorText = &root.AddComponent<Text>();
      dispatcher = &root.AddComponent<QuillonCommon::SceneDispatcher>();
      dispatcher->errorText = errorText;
      dispatcher->WarningPanel = &root.AddComponent<CanvasGroup>();
      dispatcher->errorMessage = "Nothing to open";
    });
    for (int i = 1; i <= 5; ++i) t->scenes().Register(i, "Scene" + std::to_string(i), [](Player&) {});
  }
};

using CommonDispatcher = CommonFixture;

TEST_F(CommonDispatcher, AlwaysOpensBuildIndexFiveWhateverTheHostWrote) {
  // Id 1 would lead to build index 3. The dispatcher's start replaces it with 3, and 3 leads to
  // build index 5.
  PrefKeys::scene_id.Write(*prefs, 1);
  PrefKeys::from_unity.Write(*prefs, 1);
  t.Boot();
  t.RunFrames(1);
  EXPECT_EQ(t->scenes().ActiveScene().buildIndex, 5);
  EXPECT_EQ(PrefKeys::scene_id.Read(*prefs), 3);
  EXPECT_EQ(PrefKeys::from_unity.Read(*prefs), -1);
}

TEST_F(CommonDispatcher, AReturnToTheRunningSceneResetsTheEntryFlag) {
  t.Boot();  // the start scene runs until the end of this frame
  // The dispatcher lives in the start scene, so the return must be tried before the first frame
  // ends and scene 5 takes over. No frame is run below either: the resume call itself resets the
  // flag.
  ASSERT_EQ(t->scenes().ActiveScene().buildIndex, 0);
  t->SetApplicationPause(true);
  PrefKeys::from_unity.Write(*prefs, 1);
  t->SetApplicationPause(false);
  EXPECT_EQ(PrefKeys::from_unity.Read(*prefs), -1);
  EXPECT_EQ(t.log().Count("Calling Loading screen from Unity"), 1u);
}

// The fixed table: scene_id 0, 1, 2 and 3 load build indices 1, 3, 4 and 5, each hiding
// the camera error screen first.
TEST_F(CommonDispatcher, TheTableMapsEachIdToItsBuildIndex) {
  t.Boot();
  // Kept across its own loads, so that each id's step can be watched.
  t->DontDestroyOnLoad(dispatcher->gameObject());
  GameObject& screen = t->CreateObject("CameraErrorScreen");
  t->DontDestroyOnLoad(screen);
  dispatcher->errorScreen = &screen;
  // Lets the start's own request finish first, so that it cannot overwrite the ids written in the
  // loop.
  t.RunFrames(1);
  EXPECT_EQ(t->scenes().ActiveScene().buildIndex, 5);  // the start writes 3
  const std::pair<int, int> table[] = {{0, 1}, {1, 3}, {2, 4}, {3, 5}};
  for (auto [id, buildIndex] : table) {
    SCOPED_TRACE(id);
    // The screen is shown and the text cleared in each round, so the results of the previous round
    // cannot satisfy the checks.
    screen.SetActive(true);
    errorText->text.clear();
    PrefKeys::scene_id.Write(*prefs, id);
    // One frame is enough, because this dispatcher's table has no delays.
    t.RunFrames(1);
    EXPECT_EQ(t->scenes().ActiveScene().buildIndex, buildIndex);
    EXPECT_FALSE(screen.ActiveSelf());
    // The camera text is written to the label even though the screen itself is hidden.
    EXPECT_NE(errorText->text.find("permission to access your camera"), std::string::npos);
  }
}

TEST_F(CommonDispatcher, BackQuitsAndHandsBack) {
  t.Boot();
  dispatcher->Back();
  EXPECT_TRUE(t->QuitRequested());
  // Going back leaves -2, the value that shows the loading text when it is dispatched.
  EXPECT_EQ(PrefKeys::scene_id.Read(*prefs), -2);
  EXPECT_TRUE(t.log().Contains("Calling quit from Unity"));
}

TEST_F(CommonDispatcher, ValuesOutsideTheTableShowTheirMessages) {
  t.Boot();
  struct Case {
    int id;
    std::string text;
  };
  // -2 gives the loading text. -1 and 9 lie outside the ids 0 to 3 and both give the message set
  // in the fixture.
  for (const Case& c : {Case{-2, "LOADING..."}, Case{-1, "Nothing to open"}, Case{9, "Nothing to open"}}) {
    dispatcher->dispatchSceneTo(c.id);
    EXPECT_EQ(errorText->text, c.text) << c.id;
  }
}

TEST_F(CommonDispatcher, HandingBackWritesMinusTwoAndReloadsTheStartScene) {
  t.Boot();
  dispatcher->quitUnityToAndroid();
  // The value is stored even though the host call fails, so the next poll finds no old scene
  // request.
  EXPECT_EQ(PrefKeys::scene_id.Read(*prefs), -2);
  EXPECT_TRUE(t.log().Contains("Calling quit from Unity"));
  // No host app is attached here: the hand-off's first platform call fails with one
  // line and the rest of the hand-off is lost.
  const auto lines = t.log().Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("AndroidJavaException: ", 0) == 0; }),
            1);
}

TEST(PreferenceKeyTable, EveryNamedKeyIsInTheTableWithItsDefault) {
  using namespace PrefKeys;
  // The check runs from the constants to the table only: an entry without a constant goes
  // unnoticed, and a new constant is covered only once it is added to one of these two lists.
  for (const IntKey* k : {&scene_id, &from_unity, &game_mode, &share_data, &tutorial_complete, &rbw_soccergame_hs}) {
    auto it = std::find_if(kAllKeys.begin(), kAllKeys.end(), [&](const KeyInfo& i) { return i.name == k->name; });
    // This must be fatal, because the lines below dereference the iterator.
    ASSERT_NE(it, kAllKeys.end()) << k->name;
    EXPECT_EQ(it->type, KeyType::Int);
    // The table keeps its defaults as text, so the number is converted first; a default of -1 has
    // to read "-1" there.
    EXPECT_EQ(it->fallback, std::to_string(k->fallback)) << k->name;
  }
  for (const StringKey* k : {&facepaint_locale, &SplashText, &ErrorText, &MediaSaveText, &CameraText,
                             &ShareButtonText, &SaveButtonText, &DeleteButtonText, &HeaderText, &unity_config,
                             &feature_locale, &la, &current_game, &pots, &username, &email, &vask_id, &janrain_email,
                             &janrain_firstname, &janrain_lastname, &user_email, &user_firstname, &user_lastname,
                             &sso_ticket, &facepaint_url, &cameraPermissions, &analyticsDebug,
                             &unity_analytics_package, &unity_dispatcher_package, &unity_dispatcher_activity}) {
    auto it = std::find_if(kAllKeys.begin(), kAllKeys.end(), [&](const KeyInfo& i) { return i.name == k->name; });
    ASSERT_NE(it, kAllKeys.end()) << k->name;
    EXPECT_EQ(it->type, KeyType::String);
    EXPECT_EQ(it->fallback, k->fallback) << k->name;
  }
}

}  // namespace
