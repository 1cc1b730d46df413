// The analytics bridge and the host hand-off against the club host app of terrace-host:
// which copy sends and which only logs, the class names each call site uses, and the
// calls a host without the classes loses.
#include <gtest/gtest.h>

#include "host/common_scene_dispatcher.h"
#include "host/host_handoff.h"
#include "host/native_analytics.h"
#include "host/preference_keys.h"
#include "host/vask_utility.h"
#include "platform/preference_store.h"
#include "tests/host/club_app_bridge.h"
#include "tests/support/test_player.h"

using namespace Terrace;
using Terrace::Testing::ClubAppBridge;
using Terrace::Testing::TestPlayer;
using Terrace::Host::DefaultHostAppSettings;
using Terrace::Host::HostAppSettings;

namespace {

// Each test boots a player whose start scene holds both analytics components, calls them directly
// and compares two records: the lines printed by the in-process host and the player's own log.
// Preferences and host belong to the fixture and outlive the player, so a test writes keys or
// swaps the host first and calls Boot afterwards. The component pointers are set while the scene
// is built and refer to the latest player's objects, so they are good only until the next Boot.
struct Fixture : testing::Test {
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<ClubAppBridge> host = std::make_shared<ClubAppBridge>();
  std::unique_ptr<TestPlayer> t;
  NativeAnalytics* global = nullptr;
  ARPortalSubmodule::NativeAnalytics* portal = nullptr;

  void Boot(bool attachHost = true) {
    // The old player ends before the new one is built; make_unique alone would construct the
    // second while the first still lives.
    t.reset();
    t = std::make_unique<TestPlayer>();
    t->player().services().Provide<PreferenceStore>(prefs);
    if (attachHost) t->player().services().Provide<HostBridge>(host);
    t->player().scenes().Register(0, "Feature", [this](Player& p) {
      GameObject& o = p.CreateObject("Analytics");
      global = &o.AddComponent<NativeAnalytics>();
      portal = &o.AddComponent<ARPortalSubmodule::NativeAnalytics>();
    });
    t->Boot();
    t->RunFrames(1);  // their Start reads the preferences
    // Drops whatever the start-up printed, so that a test sees only the lines its own calls cause.
    host->Clear();
  }
};

using Analytics = Fixture;

TEST_F(Analytics, WithoutTheDebugKeyTheGlobalCopySendsAndThePortalCopyOnlyLogs) {
  Boot();
  EXPECT_FALSE(global->debug);
  EXPECT_TRUE(portal->debug);
  // The return value is an empty string even when the call is sent, so the host's printed line is
  // the proof of sending.
  EXPECT_EQ(global->PageStart("AR_PORTAL", ""), "");
  EXPECT_TRUE(host->Printed("host: startIntent on com.quillon.vantorsar.UnityDispatcherActivity intent="
                            "getIntentForStartPageView("));
  host->Clear();
  portal->PageStart("AR_PORTAL", "");
  portal->TrackCustomWithResource("V", "ENTER", "AR_LANDING", "");
  EXPECT_TRUE(host->Lines().empty());
  // The log was not cleared in between: one line comes from the global copy's PageStart and one
  // from the portal copy's. The sending copy logs this line too.
  EXPECT_EQ(t->log().Count("[NativeAnalytics] Calling qlAnalyticsStartPageView"), 2u);
  EXPECT_TRUE(t->log().Contains("[NativeAnalytics] Calling qlAnalyticsTrackCustomWithResource: V, ENTER, AR_LANDING, "));
}

TEST_F(Analytics, TheDebugKeyIsReadInAnyLetterCaseAndAnUnreadableOneKeepsTheDefaults) {
  struct Case {
    const char* value;
    bool globalDebug, portalDebug;
  };
  // "yes" is neither true nor false, so each copy falls back to its own default: false for the
  // global one, true for the portal one.
  for (const Case& c : {Case{"False", false, false}, Case{"TRUE", true, true}, Case{"yes", false, true}}) {
    SCOPED_TRACE(c.value);
    PrefKeys::analyticsDebug.Write(*prefs, c.value);
    PrefKeys::unity_dispatcher_package.Write(*prefs, "com.club.app.Dispatcher");
    Boot();
    EXPECT_EQ(global->debug, c.globalDebug);
    EXPECT_EQ(portal->debug, c.portalDebug);
    // An unreadable flag also keeps the built-in class names.
    const bool read = std::string(c.value) != "yes";
    EXPECT_EQ(global->UnityDispatcherClass,
              read ? "com.club.app.Dispatcher" : "com.quillon.vantorsar.UnityDispatcherActivity");
  }
}

TEST_F(Analytics, EachOperationReachesTheHostInItsOwnWay) {
  // With the flag off the portal copy sends as well, so one boot shows the built-in class names of
  // both copies.
  PrefKeys::analyticsDebug.Write(*prefs, "false");
  Boot();
  portal->PageEnd("");
  EXPECT_TRUE(t->log().Contains("[NativeAnalytics] Calling qlAnalyticaEndPageView: "));
  EXPECT_TRUE(host->Printed("host: startIntent on com.quillon.hjqbxtar.UnityDispatcherActivity intent="
                            "getIntentForEndPageView("));
  host->Clear();
  global->TrackCustom("BUTTON_CLICK", "PLAY_AGAIN");
  // TrackCustom goes out through startService on the player activity, unlike the page calls and
  // TrackCustomWithResource, which use startIntent on a dispatcher class.
  EXPECT_TRUE(host->Printed("host: startService on com.terrace.player.PlayerActivity intent=getIntentForStartPageView("));
  host->Clear();
  t->log().Clear();
  global->TrackCustomWithResource("V", "ENTER", "AR_LANDING", "");
  EXPECT_TRUE(host->Printed("host: startIntent on com.quillon.vantorsar.UnityDispatcherActivity intent="
                            "getIntentForTrackCustomWithResource("));
  // The log was cleared after TrackCustom, so both lines come from the single
  // TrackCustomWithResource call.
  EXPECT_EQ(t->log().Count("[NativeAnalytics] Staring Service"), 2u);
}

TEST_F(Analytics, TheHostsDispatcherClassReplacesTheBuiltInOneForEveryIntent) {
  HostAppSettings settings = DefaultHostAppSettings();
  // Both sides need the name: the host's settings list the class and the preference makes the
  // player ask for it.
  settings.dispatcherClasses.push_back("com.club.app.Dispatcher");
  host = std::make_shared<ClubAppBridge>(settings);
  PrefKeys::unity_dispatcher_package.Write(*prefs, "com.club.app.Dispatcher");
  Boot();
  global->PageStart("A", "B");
  global->PageEnd("");
  global->TrackCustomWithResource("V", "ENTER", "AR_LANDING", "");
  int intents = 0;
  for (const auto& line : host->Lines()) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test.
    if (line.rfind("host: startIntent on ", 0) != 0) continue;
    ++intents;
    EXPECT_EQ(line.rfind("host: startIntent on com.club.app.Dispatcher ", 0), 0u) << line;
  }
  // Without this count the loop would also pass if no intent had been sent at all.
  EXPECT_EQ(intents, 3);
}

TEST_F(Analytics, OffAndroidEveryOperationOnlyLogs) {
  // The bridge is still provided but reports itself detached. Debug is off by default in the
  // global copy, so it is this state and not the flag that keeps the calls from the host.
  host->SetAttached(false);
  Boot();
  EXPECT_EQ(global->PageStart("AR_PORTAL", ""), "");
  global->TrackCustom("V", "ENTER");
  global->PageEnd("");
  EXPECT_TRUE(host->Lines().empty());
  EXPECT_FALSE(t->log().ContainsSubstring("AndroidJavaException"));
  EXPECT_TRUE(t->log().Contains("[NativeAnalytics] Calling qlAnalyticsTrackCustom"));
}

TEST_F(Analytics, AHostWithoutTheServiceClassLosesTheCallWithOneLine) {
  HostAppSettings settings = DefaultHostAppSettings();
  // With no analytics class to find, the call stops early: one exception line is logged, and
  // neither "Getting Intent" nor a startIntent follows.
  settings.analyticsClasses.clear();
  host = std::make_shared<ClubAppBridge>(settings);
  Boot();
  global->TrackCustomWithResource("V", "ENTER", "AR_LANDING", "");
  const auto lines = t->log().Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("AndroidJavaException: ", 0) == 0; }),
            1);
  EXPECT_FALSE(t->log().Contains("[NativeAnalytics] Getting Intent"));
  EXPECT_FALSE(host->Printed("host: startIntent"));
}

using HandOff = Fixture;

TEST_F(HandOff, ReachesTheHostWithTheClassNameOfItsCallSite) {
  Boot();
  struct Case {
    std::function<void()> call;
    std::string line;
  };
  const Case cases[] = {
      {[&] { HostHandOff(t->player(), "com.quillon.kzqmvp.UnityDispatcherActivity"); },
       "host: quitUnityActivity on com.quillon.kzqmvp.UnityDispatcherActivity"},
      {[&] {
         auto& d = t->player().CreateObject("Common").AddComponent<QuillonCommon::SceneDispatcher>();
         d.quitUnityToAndroid();
       },
       "host: quitUnityActivity on com.quillon.tarvexar.UnityDispatcherActivity"},
  };
  for (const auto& c : cases) {
    // Removes the previous case's line, so a match must come from this call.
    host->Clear();
    c.call();
    EXPECT_TRUE(host->Printed(c.line)) << c.line;
  }
  MoveTaskToBack(t->player());
  EXPECT_TRUE(host->Printed("host: moveTaskToBack"));
}

TEST(VectorText, ReadsThreeNumbersAndLogsWhatItCannotRead) {
  struct Case {
    const char* text;
    Vector3 expected;
    bool logs;
  };
  // A fourth number is ignored without a log line, while a missing or unreadable one becomes 0 and
  // is logged. The other components are still read: "a,2,3" gives 0, 2, 3.
  const Case cases[] = {
      {"1,2,3", {1, 2, 3}, false},         {"-0.5, 2.25 ,1e1", {-0.5f, 2.25f, 10}, false},
      {"1,2,3,4", {1, 2, 3}, false},        {"1,2", {1, 2, 0}, true},
      {"a,2,3", {0, 2, 3}, true},           {"", {0, 0, 0}, true},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case keeps one case's log lines from counting for the next.
    ScopedLogCapture log;
    const Vector3 v = VaskUtility::GetVector3FromString(c.text);
    EXPECT_EQ(v, c.expected) << c.text;
    EXPECT_EQ(!log.Lines().empty(), c.logs) << c.text;
  }
}

}  // namespace
