// The host stand-in's club app (its classes, its call lines, its settings), the keys it
// writes for each feature, its prefs commands, and the in-process test bridge.
#include <gtest/gtest.h>

#include <sstream>

#include "apps/host/club_host_app.h"
#include "apps/host/host_commands.h"
#include "engine/core/log.h"
#include "platform/host_bridge/fake_host_bridge.h"
#include "platform/host_bridge/host_services.h"
#include "platform/host_bridge/java_object.h"
#include "tests/support/temp_dir.h"

namespace Terrace {
namespace {

using Host::ClubHostApp;

// The club app answering through the bridge interface, in-process.
class AppBridge final : public HostBridge {
 public:
  // The line callback captures this, so a bridge must stay at the address where it was built. The
  // tests construct it in place or through make_shared and do not move or copy it.
  explicit AppBridge(Host::HostAppSettings settings)
      : app(std::move(settings), [this](std::string_view line) { lines.emplace_back(line); }) {}
  bool Attached() const override { return true; }
  ClubHostApp app;
  std::vector<std::string> lines;

 protected:
  // Requests go straight into the app's handler on the calling thread, with no socket in between.
  // A call's printed line is therefore already in lines when the call returns, and tests can
  // compare without waiting.
  Result<HostValue> Exchange(const HostRequest& request) override { return app.Handle(request); }
};

// Every class name the features call, by call site.
const char* const kDispatcherClasses[] = {
    "com.quillon.tarvexar.UnityDispatcherActivity",            // common dispatcher hand-off
    "com.quillon.kzqmvp.UnityDispatcherActivity",              // face paint, voting
    "com.quillon.marvelafacepaintar.UnityDispatcherActivity",  // portal exit
    "com.quillon.vantorsar.UnityDispatcherActivity",           // analytics, global copy
    "com.quillon.hjqbxtar.UnityDispatcherActivity",            // analytics, portal copy
};
// Only the two ARNativeAnalyticsService classes are listed. Their packages also appear among the
// dispatcher classes, because the app has to provide both kinds for each of them.
const char* const kAnalyticsClasses[] = {
    "com.quillon.vantorsar.analytics.ARNativeAnalyticsService",
    "com.quillon.hjqbxtar.analytics.ARNativeAnalyticsService",
};

// Runs each analytics intent through each dispatcher, then quits once through each dispatcher. A
// class missing from the defaults shows up as a null object, or as a logged Java exception.
TEST(ClubHostApp, TheDefaultsProvideEveryDispatcherAndAnalyticsClassTheFeaturesName) {
  AppBridge bridge(Host::DefaultHostAppSettings());
  // Bridge failures do not throw here; they are written to the log. The capture must exist before
  // the first call so that the empty-log check further down covers them all.
  ScopedLogCapture log;
  JavaObject activity = JavaClass(bridge, "com.terrace.player.PlayerActivity").GetStatic<JavaObject>("currentActivity");
  ASSERT_FALSE(activity.IsNull());
  for (const char* service : kAnalyticsClasses) {
    JavaClass analytics(bridge, service);
    EXPECT_FALSE(analytics.Construct().IsNull()) << service;
    // Two services with three intents each, offered to five dispatchers, make 30 startIntent
    // calls. Each intent also goes once to startService on the activity, which makes 6 more.
    for (JavaObject intent : {analytics.CallStatic<JavaObject>("getIntentForStartPageView", activity, "A", "B"),
                              analytics.CallStatic<JavaObject>("getIntentForEndPageView", activity),
                              analytics.CallStatic<JavaObject>("getIntentForTrackCustomWithResource", activity, "a",
                                                               "b", "c", "d")}) {
      // The class name comes from the object the app returned, so this proves that the factory
      // answered with a real intent and not merely with something that is not null.
      EXPECT_EQ(intent.ClassName(), "android.content.Intent") << service;
      for (const char* dispatcherName : kDispatcherClasses) {
        JavaObject dispatcher = JavaClass(bridge, dispatcherName).Construct();
        ASSERT_FALSE(dispatcher.IsNull()) << dispatcherName;
        dispatcher.Call("startIntent", intent);
      }
      activity.Call("startService", intent);
    }
  }
  // One quit per class, in array order. The hand-off checks below rely on that order to match
  // entries by index.
  for (const char* dispatcherName : kDispatcherClasses) JavaClass(bridge, dispatcherName).Construct().Call("quitUnityActivity");
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
  auto handOffs = bridge.app.TakeHandOffs();
  // Five quits give five hand-offs, so the 30 startIntent and 6 startService calls above added
  // none. Stopping here on a mismatch also keeps the loop from indexing past the end of
  // kDispatcherClasses.
  ASSERT_EQ(handOffs.size(), std::size(kDispatcherClasses));
  for (size_t i = 0; i < handOffs.size(); ++i) {
    EXPECT_EQ(handOffs[i].kind, Host::HandOffKind::QuitActivity);
    EXPECT_EQ(handOffs[i].className, kDispatcherClasses[i]);
  }
  // Taking the hand-offs empties the list, so a second take without a call in between finds
  // nothing.
  EXPECT_TRUE(bridge.app.TakeHandOffs().empty());
}

// Pins the exact text of the printed lines. Creating a JavaClass prints nothing by itself; a line
// appears for a static get, a construction or a method call.
TEST(ClubHostApp, PrintsOneLinePerCallWithTheIntentsFactoryAndArguments) {
  AppBridge bridge(Host::DefaultHostAppSettings());
  JavaObject activity = JavaClass(bridge, "com.terrace.player.PlayerActivity").GetStatic<JavaObject>("currentActivity");
  JavaClass analytics(bridge, "com.quillon.vantorsar.analytics.ARNativeAnalyticsService");
  // The activity is shown as an argument of the call but left out of the intent's own text. The
  // empty second string stays visible as the gap after the comma, giving
  // getIntentForStartPageView(AR_PORTAL, ).
  JavaObject start = analytics.CallStatic<JavaObject>("getIntentForStartPageView", activity, "AR_PORTAL", "");
  JavaClass(bridge, "com.quillon.vantorsar.UnityDispatcherActivity").Construct().Call("startIntent", start);
  JavaObject track = analytics.CallStatic<JavaObject>("getIntentForTrackCustomWithResource", activity, "BUTTON_CLICK",
                                                      "ENTER", "UNITY_AR_GAME", "");
  activity.Call("startService", track);
  JavaClass(bridge, "com.quillon.kzqmvp.UnityDispatcherActivity").Construct().Call("quitUnityActivity");
  // This call answers a value, so its line ends in \"-> true\", while the quitUnityActivity line
  // before it has no arrow. Booleans and numbers are printed bare, strings in quotes.
  activity.Call<bool>("moveTaskToBack", true);
  // A static call on an unknown class still prints one line, with the Java exception in the place
  // of the result.
  JavaClass(bridge, "com.x.Missing").CallStatic("go", 1);

  const std::vector<std::string> expected = {
      "host: get currentActivity on com.terrace.player.PlayerActivity -> activity",
      "host: getIntentForStartPageView on com.quillon.vantorsar.analytics.ARNativeAnalyticsService activity "
      "\"AR_PORTAL\" \"\" -> intent=getIntentForStartPageView(AR_PORTAL, )",
      "host: new com.quillon.vantorsar.UnityDispatcherActivity",
      "host: startIntent on com.quillon.vantorsar.UnityDispatcherActivity intent=getIntentForStartPageView(AR_PORTAL, )",
      "host: getIntentForTrackCustomWithResource on com.quillon.vantorsar.analytics.ARNativeAnalyticsService activity "
      "\"BUTTON_CLICK\" \"ENTER\" \"UNITY_AR_GAME\" \"\" -> "
      "intent=getIntentForTrackCustomWithResource(BUTTON_CLICK, ENTER, UNITY_AR_GAME, )",
      "host: startService on com.terrace.player.PlayerActivity "
      "intent=getIntentForTrackCustomWithResource(BUTTON_CLICK, ENTER, UNITY_AR_GAME, )",
      "host: new com.quillon.kzqmvp.UnityDispatcherActivity",
      "host: quitUnityActivity on com.quillon.kzqmvp.UnityDispatcherActivity",
      "host: moveTaskToBack on com.terrace.player.PlayerActivity true -> true",
      "host: go on com.x.Missing 1 -> java.lang.ClassNotFoundException: com.x.Missing",
  };
  // Comparing the whole vector checks the order and also that no extra line was printed.
  EXPECT_EQ(bridge.lines, expected);
  auto handOffs = bridge.app.TakeHandOffs();
  // Of all the calls above, only quitUnityActivity and moveTaskToBack hand control back to the
  // host, in that order. Index 1 is therefore the task that was moved to the back.
  ASSERT_EQ(handOffs.size(), 2u);
  EXPECT_EQ(handOffs[1].kind, Host::HandOffKind::TaskToBack);
}

// While a host is attached it is the device: web pages and shared pictures go through it.
TEST(ClubHostApp, OpensWebPagesAndTakesSharedPicturesForThePlayer) {
  // The browser and the share sheet are both built from this shared pointer, and the test keeps
  // its own copy so that it can read lines afterwards.
  auto bridge = std::make_shared<AppBridge>(Host::DefaultHostAppSettings());
  HostBrowser browser(bridge);
  EXPECT_TRUE(browser.OpenURL("https://club.example/concurso"));
  EXPECT_FALSE(browser.OpenURL("file:///etc/passwd"));  // never reaches the host

  auto gallery = std::make_shared<RecordingShareSheet>();
  HostShareSheet sheet(bridge, gallery);
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G'};
  // The sheet first keeps the picture in the gallery, then gives the host the resulting location
  // and the caption. The printed line shows \"gallery:penalty-score.png\" and not the picture's
  // bytes.
  auto shared = sheet.SharePicture(png, "penalty-score.png", "#Marisma");
  ASSERT_TRUE(shared) << shared.ErrorText();
  EXPECT_EQ(shared.Value(), "gallery:penalty-score.png");
  ASSERT_EQ(gallery->Entries().size(), 1u);
  EXPECT_EQ(gallery->Entries()[0].picture, png);

  const std::vector<std::string> expected = {
      "host: openURL on com.terrace.player.PlayerActivity \"https://club.example/concurso\" -> true",
      "host: sharePicture on com.terrace.player.PlayerActivity \"gallery:penalty-score.png\" \"#Marisma\" -> true",
  };
  // Two lines for three requests: the refused file URL left no trace at the host.
  EXPECT_EQ(bridge->lines, expected);

  // A picture that could not be kept is not offered to the host.
  gallery->FailWith("disk full");
  // With the gallery failing there is no location to pass on, so the whole share fails.
  EXPECT_FALSE(sheet.SharePicture(png, "again.png"));
  // The count is still the two lines from before, which shows that the gallery step comes first
  // and stops the share when it fails.
  EXPECT_EQ(bridge->lines.size(), 2u);
}

TEST(ClubHostApp, AHostSettingsFileNamesWhichClassesTheClubAppHas) {
  Testing::TempDir folder("terrace-host-settings");
  // The file covers a comment line, a list with one name, a key with an empty value and a locale.
  // The empty value means no classes at all; it does not fall back to the default list.
  const auto path = folder.WriteFile("host.conf",
                                     "# a club app with one dispatcher and no analytics\n"
                                     "dispatcher_classes = com.club.Dispatcher\n"
                                     "analytics_classes =\n"
                                     "locale = fr_CA\n");
  auto settings = Host::LoadHostAppSettings(path.string());
  ASSERT_TRUE(settings) << settings.ErrorText();
  AppBridge bridge(settings.Value());
  ScopedLogCapture log;
  // Only the class named in the file can be constructed. The next two are among the defaults, and
  // are absent here because the file's lists replace the default ones.
  EXPECT_FALSE(JavaClass(bridge, "com.club.Dispatcher").Construct().IsNull());
  EXPECT_TRUE(JavaClass(bridge, "com.quillon.kzqmvp.UnityDispatcherActivity").Construct().IsNull());
  EXPECT_TRUE(JavaClass(bridge, kAnalyticsClasses[0]).Construct().IsNull());
  // Each failed construction returns a null object and logs exactly one exception, in call order.
  // The successful one logs nothing.
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{
                "AndroidJavaException: java.lang.ClassNotFoundException: com.quillon.kzqmvp.UnityDispatcherActivity",
                std::string("AndroidJavaException: java.lang.ClassNotFoundException: ") + kAnalyticsClasses[0]}));
  JavaObject locale = JavaClass(bridge, "java.util.Locale").CallStatic<JavaObject>("getDefault");
  // The configured fr_CA is split at the separator into language \"fr\" and country \"CA\", which
  // the app serves through the Java Locale class.
  EXPECT_EQ(locale.Call<std::string>("getLanguage"), "fr");
  EXPECT_EQ(locale.Call<std::string>("getCountry"), "CA");

  // The bad key is on the second line and the message says host.conf:2, so line numbers start at
  // 1. The name passed as the second argument is what the message uses for the file.
  auto bad = Host::ParseHostAppSettings("locale=es-ES\ndispatchers=a.B\n", "host.conf");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.ErrorText().find("host.conf:2: unknown key dispatchers"), std::string::npos) << bad.ErrorText();
  EXPECT_FALSE(Host::ParseHostAppSettings("no equals sign", "x"));
  // A file that is asked for but absent is an error and does not quietly give the defaults.
  EXPECT_FALSE(Host::LoadHostAppSettings((folder / "absent.conf").string()));
}

// Writes a first-entry request for each feature into an empty store and checks which keys exist,
// then covers re-entry and empty options with a store of its own.
TEST(WriteFeatureRequest, WritesTheScenesIdAndTheFeaturesKeys) {
  struct Case {
    const char* feature;
    int sceneId;
    bool votingIdentity;
    bool ticket;
  };
  const Case cases[] = {{"facepaint", 1, false, false}, {"voting", 3, true, false}, {"season", 4, true, false},
                        {"entry", 6, false, false},     {"penalty", 7, false, true}, {"portal", 8, false, false},
                        {"gallery", 9, false, false},   {"teams", 10, false, false}};
  // Ties the table to the list of features: adding a feature without adding a row here fails the
  // test.
  ASSERT_EQ(Host::HostFeatures().size(), std::size(cases));
  Host::RequestOptions request;
  request.user = Host::UserDetails{"ana@club.example", "Ana", "Ruiz"};
  request.locale = "es-ES";
  for (const Case& c : cases) {
    // A new store for each row, because the checks for absent keys would otherwise see keys left
    // by an earlier feature, such as the email written for voting.
    MemoryPreferenceStore prefs;
    auto feature = Host::FindHostFeature(c.feature);
    ASSERT_TRUE(feature) << c.feature;
    auto written = Host::WriteFeatureRequest(prefs, *feature, request, Host::HostEntry::First);
    ASSERT_TRUE(written) << c.feature;
    EXPECT_EQ(prefs.GetInt("scene_id", -1), c.sceneId) << c.feature;
    // On a first entry the key is left out altogether, not written as 0. Re-entry, checked at the
    // end, sets it to 1.
    EXPECT_FALSE(prefs.HasKey("from_unity")) << c.feature;
    EXPECT_EQ(prefs.GetString("user_email"), "ana@club.example");
    EXPECT_EQ(prefs.GetString("user_firstname"), "Ana");
    EXPECT_EQ(prefs.GetString("user_lastname"), "Ruiz");
    EXPECT_EQ(prefs.GetString("feature_locale"), "es-ES");
    // One request locale is stored in two spellings: es-ES under feature_locale and es_ES, with an
    // underscore, under facepaint_locale.
    EXPECT_EQ(prefs.GetString("facepaint_locale"), "es_ES");
    // The user_ keys are written for all the features in the table, while email and username are
    // added only for voting and season.
    EXPECT_EQ(prefs.HasKey("email"), c.votingIdentity) << c.feature;
    if (c.votingIdentity) {
      EXPECT_EQ(prefs.GetString("email"), "ana@club.example");
      // The username is the first and last name joined by a space.
      EXPECT_EQ(prefs.GetString("username"), "Ana Ruiz");
    }
    EXPECT_EQ(prefs.HasKey("sso_ticket"), c.ticket) << c.feature;
    if (c.ticket) {
      // Only the ticket's prefix is checked, so the rest of its text may change without breaking
      // this test.
      EXPECT_EQ(prefs.GetString("sso_ticket").substr(0, 3), "ST-");
    }
    // All the keys go out in a single save, so a reader of the store is not given a half-written
    // request between saves.
    EXPECT_EQ(prefs.SaveCount(), 1);
    EXPECT_NE(written.Value().find("scene_id=" + std::to_string(c.sceneId)), std::string::npos) << written.Value();
  }
  MemoryPreferenceStore again;
  // Default options carry no user and no locale. Their keys must then be absent, not present with
  // empty text.
  ASSERT_TRUE(Host::WriteFeatureRequest(again, *Host::FindHostFeature("voting"), {}, Host::HostEntry::Reentry));
  EXPECT_EQ(again.GetInt("from_unity"), 1);
  EXPECT_FALSE(again.HasKey("user_email"));
  EXPECT_FALSE(again.HasKey("feature_locale"));
  EXPECT_FALSE(Host::FindHostFeature("darts"));
}

struct CommandRun {
  int code;
  std::string out, err;
};

// Runs one command line the way the program would, with its output captured. The data folder goes
// in front, so {\"prefs\", \"get\", \"scene_id\"} runs as --data, the folder, prefs, get,
// scene_id. HOME points at the same folder, which keeps a run away from the real one.
CommandRun RunHost(const std::vector<std::string>& args, const std::string& data) {
  std::ostringstream out, err;
  Host::HostContext context;
  context.environment = {{"HOME", data}};
  context.out = &out;
  context.err = &err;
  std::vector<std::string> all{"--data", data};
  all.insert(all.end(), args.begin(), args.end());
  int code = Host::RunHostCommand(all, context);
  return {code, out.str(), err.str()};
}

// Checks both directions between the prefs commands and the player's store class. The two share
// nothing but the prefs file under the data folder.
TEST(HostPrefsCommands, WriteTheStoreThePlayerReads) {
  Testing::TempDir folder("terrace-host-prefs");
  const std::string data = folder.Path().string();
  EXPECT_EQ(RunHost({"prefs", "set", "scene_id", "int", "6"}, data).code, 0);
  EXPECT_EQ(RunHost({"prefs", "set", "volume", "float", "0.75"}, data).code, 0);
  EXPECT_EQ(RunHost({"prefs", "set", "unity_config", "string", "http://127.0.0.1:1/a b.json"}, data).code, 0);

  // Opened after the three commands have run, so it reads what they left on disk.
  FilePreferenceStore store(data + "/prefs");
  EXPECT_EQ(store.GetInt("scene_id", -1), 6);
  EXPECT_FLOAT_EQ(store.GetFloat("volume"), 0.75f);
  EXPECT_EQ(store.GetString("unity_config"), "http://127.0.0.1:1/a b.json");

  // A value the player writes is what the host reads.
  store.SetString("vote-m1", "7");
  // The next command builds its own view of the store from the folder, so the value has to be
  // saved before it can be found there.
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(RunHost({"prefs", "get", "vote-m1"}, data).out, "7\n");
  EXPECT_EQ(RunHost({"prefs", "get", "scene_id"}, data).out, "6\n");
  // The list is sorted by key, not by time of writing: unity_config was set last but comes before
  // volume. Strings are quoted here, while get prints the bare value.
  EXPECT_EQ(RunHost({"prefs", "list"}, data).out,
            "scene_id = 6 (int)\n"
            "unity_config = \"http://127.0.0.1:1/a b.json\" (string)\n"
            "volume = 0.75 (float)\n"
            "vote-m1 = \"7\" (string)\n");
  EXPECT_EQ(RunHost({"prefs", "delete", "vote-m1"}, data).code, 0);
  auto missing = RunHost({"prefs", "get", "vote-m1"}, data);
  // Exit code 1 means a valid command that could not be fulfilled. Command lines that cannot be
  // understood give 2 and the usage text, as the loop below checks.
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "terrace-host: vote-m1 is not set\n");

  // Command lines that are not understood change nothing.
  const std::vector<std::vector<std::string>> bad = {
      {"prefs", "set", "scene_id", "int", "six"},   {"prefs", "set", "scene_id", "int", "2147483648"},
      {"prefs", "set", "scene_id", "float", "1,5"}, {"prefs", "set", "scene_id", "bool", "1"},
      {"prefs", "set", "scene_id", "int"},          {"prefs"},
      {"prefs", "get"},                             {"open", "darts"},
      {"open"},                                     {"fly"},
      {},                                           {"open", "penalty", "--user", "a@b"},
  };
  // Among the cases, 2147483648 is one above the largest 32-bit int, \"1,5\" uses a comma for the
  // decimal point, and the last one gives --user an email without the two names.
  for (const auto& args : bad) {
    auto run = RunHost(args, data);
    EXPECT_EQ(run.code, 2) << testing::PrintToString(args);
    EXPECT_NE(run.err.find("usage: terrace-host"), std::string::npos) << testing::PrintToString(args);
  }
  // This store object was opened before the bad command lines ran. Without the poll, the check
  // could pass on a value read earlier.
  store.Poll();
  EXPECT_EQ(store.GetInt("scene_id", -1), 6);
}

// The fake needs each class defined by the test, records each call it is given, and can be
// switched to detached.
TEST(FakeHostBridge, RecordsCallsAndFailsLikeADeviceWhenDetached) {
  FakeHostBridge bridge;
  int quits = 0;
  // The handler captures quits by reference, so the counter has to live as long as the bridge may
  // call it.
  bridge.Classes().Define("com.club.Dispatcher").Method("quitUnityActivity", 0,
                                                        [&](HostClassTable&, HostObject&, const HostArgs&) {
                                                          ++quits;
                                                          // An empty value inside a successful result is how a
                                                          // method without a return value answers.
                                                          return Result<HostValue>(HostValue());
                                                        });
  ScopedLogCapture log;
  JavaClass(bridge, "com.club.Dispatcher").Construct().Call("quitUnityActivity");
  JavaClass(bridge, "com.club.Other").Construct();
  EXPECT_EQ(quits, 1);
  // The failed construction of com.club.Other is recorded like the others. Its outcome is in the
  // ok and error fields of the call, not in its line.
  EXPECT_EQ(bridge.CallLines(), (std::vector<std::string>{"construct com.club.Dispatcher",
                                                          "call com.club.Dispatcher.quitUnityActivity",
                                                          "construct com.club.Other"}));
  ASSERT_EQ(bridge.Calls().size(), 3u);
  EXPECT_FALSE(bridge.Calls()[2].ok);
  EXPECT_EQ(bridge.Calls()[2].error, "java.lang.ClassNotFoundException: com.club.Other");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"AndroidJavaException: java.lang.ClassNotFoundException: com.club.Other"}));

  bridge.SetAttached(false);
  // Clearing the log makes the count below cover the detached call alone.
  log.Clear();
  EXPECT_FALSE(bridge.Attached());
  // The class is still defined, so the null object comes from being detached and not from a
  // missing class.
  EXPECT_TRUE(JavaClass(bridge, "com.club.Dispatcher").Construct().IsNull());
  EXPECT_EQ(log.Lines().size(), 1u);

  // Notices are pushed while the bridge is still detached, and are delivered all the same.
  bridge.PushNotice("resume");
  bridge.PushNotice("quit");
  auto notices = bridge.Poll();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].kind, HostNoticeKind::Resume);
  EXPECT_EQ(notices[1].kind, HostNoticeKind::Quit);
  // The first poll took both notices in the order they were pushed, and left the queue empty.
  EXPECT_TRUE(bridge.Poll().empty());
}

}  // namespace
}  // namespace Terrace
