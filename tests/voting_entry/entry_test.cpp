// The user entry scene as the player builds it, headless: the stored details in the
// fields at start, Next storing them and moving one build index on only when every field
// is filled, Back to the hub and the hub's button back here, the stored e-mail check;
// the clipboard board on the player's clipboard, both clipboard forms and the player's
// choice between them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apps/player/platform_services.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "platform/ar_session.h"
#include "platform/clipboard.h"
#include "platform/host_bridge/fake_host_bridge.h"
#include "platform/preference_store.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_player.h"
#include "voting/scene/voting_scene.h"
#include "voting/screens/editor_board.h"
#include "voting/screens/email_validation.h"
#include "voting/screens/permission_control.h"

namespace {

using namespace Terrace;

constexpr const char* kFieldNames[] = {"inputfields0", "inputfields1", "inputfields2"};
// Index i ties three things together: kKeys[i], Field(i) on the screen and the i-th string in a
// test's details are the same item, in the order e-mail, first name, last name. Reordering one of
// them means reordering all.
const PrefKeys::StringKey* const kKeys[] = {&PrefKeys::janrain_email, &PrefKeys::janrain_firstname,
                                            &PrefKeys::janrain_lastname};

// Fixture that runs the real entry scene in a headless player. The preference store and clipboard
// belong to the fixture and are only lent to the player, so a test can fill them before Boot,
// inspect them afterwards and carry them over into a second player. Boot hands over whatever
// `prefs` points to at that moment, so a test that wants a fresh store must replace the pointer
// first and boot after.
class UserEntry : public testing::Test {
 protected:
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
  // Null until Boot has run; the helpers below all go through it, so Boot comes first in every
  // test of this fixture.
  std::unique_ptr<Testing::TestPlayer> t;

  void TearDown() override { t.reset(); }

  // Replaces the player with a new one and opens the given scene. The services go in before the
  // scene is opened, because the entry screen takes its stored details from the preference store
  // at start. The two frames at the end let the scene start before a test looks at it. With
  // `withClipboard` false the clipboard service is simply not provided.
  void Boot(int buildIndex = Build::kUserEntry, bool withClipboard = true) {
    t.reset();  // one log capture at a time
    t = std::make_unique<Testing::TestPlayer>(1.0 / 30);
    Player& p = t->player();
    p.services().Provide<PreferenceStore>(prefs);
    if (withClipboard) p.services().Provide<Clipboard>(clipboard);
    p.scenes().Register(Build::kVotingHub, "VotingHub", MotmSubmodule::BuildVotingHubScene);
    p.scenes().Register(Build::kUserEntry, "UserEntry", MotmSubmodule::BuildUserEntryScene);
    p.scenes().Register(Build::kPenaltyGame, "PenaltyGame", [](Player& q) { q.CreateObject("Next"); });
    t->Boot(buildIndex);
    t->RunFrames(2);
  }
  int Active() { return t->player().scenes().ActiveScene().buildIndex; }
  // Looks the screen up afresh on each call, because a scene change or another Boot replaces the
  // object. It works only while the entry scene is active, so check Active() first when a tap may
  // have left it.
  EmailValidation& Screen() {
    GameObject* g = t->player().Find("UserEntry");
    EXPECT_NE(g, nullptr);
    return *g->GetComponent<EmailValidation>();
  }
  InputField& Field(int i) { return *Screen().inputfields[i].Get(); }
  // A tap on the named UI object, as an input script's tap lands.
  void Tap(const char* name) {
    // The assertion below leaves only this helper when the object is not found; the calling test
    // carries on with its next line. The two frames after the tap are there so that callers can
    // check Active() straight away, even when the tap changes the scene.
    auto at = LocateUiObject(t->player(), name);
    ASSERT_TRUE(at) << name;
    t->Tap(*at);
    t->RunFrames(2);
  }
  // The tap comes first because text goes to the field that has the focus. The whole string
  // travels as a single text event, so a name such as "Núñez" arrives in one piece.
  void Type(const char* field, const std::string& text) {
    Tap(field);
    InputEvent e{InputEvent::Kind::Text};
    e.text = text;
    t->player().input().Queue(e);
    t->RunFrames(1);
  }
  // Matches any part of any line captured so far, not just the latest. Since the capture belongs
  // to the current player, lines from before the last Boot do not count.
  bool Logged(const std::string& line) {
    for (const auto& l : t->log().Lines())
      if (l.find(line) != std::string::npos) return true;
    return false;
  }
};

// The details are written before Boot since the fields are filled at start. The accented last name
// shows that text beyond ASCII comes through unchanged.
TEST_F(UserEntry, TheFieldsShowTheStoredDetailsAtStart) {
  PrefKeys::janrain_email.Write(*prefs, "ana@club.example");
  PrefKeys::janrain_firstname.Write(*prefs, "Ana");
  PrefKeys::janrain_lastname.Write(*prefs, "Núñez");
  Boot();
  EXPECT_EQ(Field(0).Value(), "ana@club.example");
  EXPECT_EQ(Field(1).Value(), "Ana");
  EXPECT_EQ(Field(2).Value(), "Núñez");
}

TEST_F(UserEntry, TypedDetailsAreStoredAndNextOpensTheFollowingScene) {
  Boot();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Field(i).Value(), "") << "nothing stored yet";
  Type("inputfields0", "ana@club.example");
  Type("inputfields1", "Ana");
  Type("inputfields2", "Núñez");
  Tap("nextButton");
  EXPECT_EQ(Active(), Build::kPenaltyGame);
  // Pins the build order itself: Next moves one index on, so the penalty game has to stay directly
  // after the entry in Build. Moving either constant breaks this line even if the scene change
  // still works.
  EXPECT_EQ(Active(), Build::kUserEntry + 1);
  EXPECT_EQ(PrefKeys::janrain_email.Read(*prefs), "ana@club.example");
  EXPECT_EQ(PrefKeys::janrain_firstname.Read(*prefs), "Ana");
  EXPECT_EQ(PrefKeys::janrain_lastname.Read(*prefs), "Núñez");
  // The refusal line must be absent, as it would be logged if Next had found a field empty.
  EXPECT_FALSE(Logged("empty fields"));
}

TEST_F(UserEntry, AnEmptyFieldStoresNothingAndStays) {
  struct Case {
    int emptyField;
    bool storedBefore;  // earlier details must survive untouched
  };
  const std::vector<std::string> before = {"old@club.example", "Olga", "Ruiz"};
  const std::vector<std::string> typed = {"ana@club.example", "Ana", "Núñez"};
  for (const Case c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{0, true}, Case{1, true}, Case{2, true}}) {
    SCOPED_TRACE("empty field " + std::to_string(c.emptyField) + (c.storedBefore ? ", details stored" : ""));
    // A new store for each case, put in place before Boot; otherwise details from one case would
    // fill the fields of the next.
    prefs = std::make_shared<MemoryPreferenceStore>();
    if (c.storedBefore)
      for (int i = 0; i < 3; ++i) kKeys[i]->Write(*prefs, before[i]);
    Boot();
    // Sets all three values directly, including the empty one: when details were stored, Boot has
    // already filled that field, so it has to be cleared, not just left alone.
    for (int i = 0; i < 3; ++i) Field(i).SetValue(i == c.emptyField ? "" : typed[i]);
    Tap("nextButton");
    // Extra frames, so that a scene change arriving late would still be caught by the next check.
    t->RunFrames(3);
    EXPECT_EQ(Active(), Build::kUserEntry);
    EXPECT_TRUE(Logged("empty fields"));
    for (int i = 0; i < 3; ++i) {
      // Without earlier details the key must be absent altogether; an empty string written under
      // it would fail here.
      EXPECT_EQ(prefs->HasKey(kKeys[i]->name), c.storedBefore) << kKeys[i]->name;
      if (c.storedBefore) {
        EXPECT_EQ(kKeys[i]->Read(*prefs), before[i]) << kKeys[i]->name;
      }
    }
  }
}

TEST_F(UserEntry, BackReturnsToTheHubWhoseButtonOpensTheEntryAgain) {
  PrefKeys::janrain_email.Write(*prefs, "ana@club.example");
  Boot();
  Tap("backButton");
  EXPECT_EQ(Active(), Build::kVotingHub);
  // The hub has to sit directly before the entry in the build order, the mirror of the step that
  // Next takes.
  EXPECT_EQ(Active(), Build::kUserEntry - 1);
  Tap("userEntryButton");
  EXPECT_EQ(Active(), Build::kUserEntry);
  // The second visit builds the scene again, so this value can only have come from the store.
  EXPECT_EQ(Field(0).Value(), "ana@club.example");
}

TEST_F(UserEntry, TheBackKeyGoesBackAsTheBackControlDoes) {
  Boot();
  t->Back();
  t->RunFrames(2);
  EXPECT_EQ(Active(), Build::kVotingHub);
}

// Next has two destinations, depending on how the entry was opened: back to the hub when the hub
// opened it, on to the following scene when the player started in it. Both are run here with the
// same details.
TEST_F(UserEntry, OpenedFromTheHubNextStoresTheDetailsAndReturnsToTheHub) {
  Boot(Build::kVotingHub);
  Tap("userEntryButton");
  ASSERT_EQ(Active(), Build::kUserEntry);
  Type("inputfields0", "ana@club.example");
  Type("inputfields1", "Ana");
  Type("inputfields2", "Núñez");
  Tap("nextButton");
  EXPECT_EQ(Active(), Build::kVotingHub) << "the fan came from the hub";
  EXPECT_EQ(PrefKeys::janrain_email.Read(*prefs), "ana@club.example");
  // The hub's trace is gone with that visit: the club app's own opening leads on.
  t.reset();
  // The store is the same one, so the fields come up already filled with valid details and Next
  // can be tapped without typing. It also shows that nothing kept in the preferences sends the fan
  // back to the hub.
  Boot();
  Tap("nextButton");
  EXPECT_EQ(Active(), Build::kPenaltyGame);
}

TEST_F(UserEntry, AMalformedEmailIsRefusedWithAMessageInTheFansLanguage) {
  struct Case {
    const char* locale;  // nullptr: the key is absent (Spanish)
    const char* words;   // part of the message
  };
  for (const Case c : {Case{nullptr, "no parece válido"}, Case{"en-GB", "does not look right"},
                       Case{"ca-ES", "no sembla vàlid"}}) {
    SCOPED_TRACE(c.words);
    prefs = std::make_shared<MemoryPreferenceStore>();
    // Written before Boot, and left out entirely for the first case, whose expected words are the
    // Spanish ones.
    if (c.locale) PrefKeys::feature_locale.Write(*prefs, c.locale);
    Boot();
    // All three fields are filled, so the refusal can only be about the address: "ana@club" has no
    // top-level domain.
    Type("inputfields0", "ana@club");
    Type("inputfields1", "Ana");
    Type("inputfields2", "Núñez");
    Tap("nextButton");
    EXPECT_EQ(Active(), Build::kUserEntry);
    EXPECT_TRUE(Logged("invalid email"));
    EXPECT_FALSE(prefs->HasKey(PrefKeys::janrain_email.name)) << "nothing stored";
    const Text* message = Screen().message.Get();
    ASSERT_NE(message, nullptr);
    EXPECT_NE(message->text.find(c.words), std::string::npos) << message->text;
    // Mended, it goes on and the message goes.
    Field(0).SetValue("ana@club.example");
    // Only the address was mended; the two names typed before the refusal are still in their
    // fields, so this tap finds everything in order.
    Tap("nextButton");
    EXPECT_EQ(Active(), Build::kPenaltyGame);
  }
  // An empty field says so too.
  prefs = std::make_shared<MemoryPreferenceStore>();
  // No locale is stored and no field is filled, hence the Spanish wording for empty fields.
  Boot();
  Tap("nextButton");
  EXPECT_NE(Screen().message.Get()->text.find("Rellena los tres campos"), std::string::npos);
}

TEST_F(UserEntry, TheHubsBackKeyLeavesForTheClubAppAsItsExitDoes) {
  auto host = std::make_shared<FakeHostBridge>();
  // Built by hand because Boot does not provide a host bridge, which this test needs in order to
  // see the calls made to the host.
  t.reset();
  t = std::make_unique<Testing::TestPlayer>(1.0 / 30);
  t->player().services().Provide<PreferenceStore>(prefs);
  t->player().services().Provide<HostBridge>(host);
  t->player().scenes().Register(Build::kVotingHub, "VotingHub", MotmSubmodule::BuildVotingHubScene);
  t->Boot(Build::kVotingHub);
  t->RunFrames(2);
  // Counts the recorded host calls that mention "currentActivity"; each matching line adds one.
  // The record is never emptied, so the count only grows during the test.
  auto handOffs = [&] {
    int n = 0;
    for (const std::string& line : host->CallLines()) n += line.find("currentActivity") != std::string::npos;  // where a hand-off begins
    return n;
  };
  ASSERT_EQ(handOffs(), 0);
  Tap("leaveButton");
  const int byExit = handOffs();
  ASSERT_GE(byExit, 1) << testing::PrintToString(host->CallLines());
  t->Back();
  t->RunFrames(2);
  // One hand-off may produce more than one matching line, so the test compares rather than
  // assuming a number: if the exit button added 1 the total must now be 2, if it added 2 it must
  // be 4.
  EXPECT_EQ(handOffs(), 2 * byExit) << testing::PrintToString(host->CallLines());
}

// Walks one control through the permission states. It reads the permission anew in each frame, so
// changing it on the test session and running frames is all that is needed to drive it.
TEST(PermissionControl, StartsTheArSessionOnceTheCameraIsAllowed) {
  Testing::TestPlayer t;
  Player& p = t.player();
  auto ar = std::make_shared<TestArSession>();
  ar->SetPermission(CameraPermission::NotDetermined);
  InstallArSession(p, ar);
  GameObject& session = p.CreateObject("ARSession");
  // Switched off before the control's first frame, so that finding it active later can only be the
  // control's doing.
  session.SetActive(false);
  GameObject& camera = p.CreateObject("ARCamera");
  PermissionControl& control = p.CreateObject("PermissionControl").AddComponent<PermissionControl>();
  control.arSession = &session;
  control.arCamManager = &camera;
  t.RunFrames(3);
  EXPECT_FALSE(session.ActiveSelf()) << "not yet allowed";
  ar->SetPermission(CameraPermission::Denied);
  t.RunFrames(3);
  EXPECT_FALSE(session.ActiveSelf()) << "refused";
  ar->SetPermission(CameraPermission::Granted);
  // A single frame is enough once the permission is granted; the three frames used for the
  // refusals give a wrong start more time to show.
  t.RunFrames(1);
  EXPECT_TRUE(session.ActiveSelf());
  // Checked every frame: a session switched off is started again.
  session.SetActive(false);
  t.RunFrames(1);
  EXPECT_TRUE(session.ActiveSelf());
  // Without the camera there is nothing to report the permission.
  session.SetActive(false);
  // The permission is still Granted here, so the session staying off is due to the missing camera
  // object alone.
  control.arCamManager = nullptr;
  t.RunFrames(3);
  EXPECT_FALSE(session.ActiveSelf());
}

TEST(EmailAddress, OnlyAWellFormedAddressPasses) {
  struct Case {
    std::string address;
    bool ok;
  };
  // The long rows stand in pairs around each limit. A local part of 64 bytes passes and one of 65
  // fails. For the whole address the domain's labels stay at 63 bytes or less, so only the total
  // decides: 2 + 63 + 1 + 63 + 1 + 63 + 1 + 60 = 254 passes, and one more byte in the last label
  // fails.
  const Case cases[] = {
      {"ana@club.example", true},
      {"ana.núñez+voto@correo.club.es", true},
      {"a@b.co", true},
      {"ana@xn--marisma-9za.es", true},
      {"", false},
      {"ana", false},
      {"ana@", false},
      {"@club.es", false},
      {"ana@club", false},            // no top-level domain
      {"ana@club.e", false},          // one letter is not one
      {"ana@@club.es", false},
      {"ana@club@es.es", false},
      {"ana núñez@club.es", false},   // a space
      {"ana@club .es", false},
      {"ana@club..es", false},
      {"ana@.club.es", false},
      {"ana@club.es.", false},
      {"ana@-club.es", false},
      {".ana@club.es", false},
      {"ana.@club.es", false},
      {"an..a@club.es", false},
      {"ana\n@club.es", false},
      {std::string("ana\x01@club.es"), false},
      {std::string(65, 'a') + "@club.es", false},  // the local part's limit
      {std::string(64, 'a') + "@club.es", true},
      {"a@" + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(63, 'd') + "." + std::string(60, 'e'), true},  // 254 bytes,
      {"a@" + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(63, 'd') + "." + std::string(61, 'e'), false},  // 255,
  };
  for (const Case& c : cases) EXPECT_EQ(EmailValidation::IsWellFormedEmail(c.address), c.ok) << c.address;
}

TEST_F(UserEntry, TheStoredEmailCheckLogsTheAddressOrItsAbsence) {
  struct Case {
    const char* stored;  // nullptr: the key is absent
    const char* line;
  };
  for (const Case c : {Case{nullptr, "emailnotfound"}, Case{"ana@club.example", "janrainemail: ana@club.example"}}) {
    SCOPED_TRACE(c.line);
    prefs = std::make_shared<MemoryPreferenceStore>();
    if (c.stored) PrefKeys::janrain_email.Write(*prefs, c.stored);
    Boot();
    Screen().CheckForJanrainEmail();
    // Looks at the last line only: the check has just been called, so its line must be the newest,
    // whatever was logged during Boot.
    const auto& lines = t->log().Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(c.line), std::string::npos) << lines.back();
  }
}

// The board keeps no text of its own: what it copies is visible on the service at once, and what
// is put on the service from elsewhere is what it pastes.
TEST_F(UserEntry, TheBoardCopiesToAndPastesFromThePlayersClipboard) {
  Boot();
  EditorBoard* board = t->player().Find("UserEntry")->GetComponent<EditorBoard>();
  ASSERT_NE(board, nullptr);
  board->SetText("ana@club.example");
  EXPECT_EQ(clipboard->GetText(), "ana@club.example");
  ASSERT_TRUE(clipboard->SetText("Núñez").Ok());  // another program copies
  EXPECT_EQ(board->GetText(), "Núñez");
}

TEST_F(UserEntry, WithoutAClipboardTheBoardPastesNothingAndSaysSo) {
  Boot(Build::kUserEntry, false);
  EditorBoard* board = t->player().Find("UserEntry")->GetComponent<EditorBoard>();
  ASSERT_NE(board, nullptr);
  board->SetText("ana@club.example");
  EXPECT_TRUE(Logged("no clipboard"));
  // Still empty although text was just handed to the board, so there is no private copy behind it.
  EXPECT_EQ(board->GetText(), "");
}

// The bound counts bytes, not characters. With max - 1 letters before it, "ñ" would have its first
// byte inside the bound and its second outside, so the result stops at max - 1 bytes. With max - 3
// letters, "✓" fills the last three bytes exactly and only the "z" is dropped. Setting an
// over-long text must still succeed.
TEST(ClipboardText, IsHandedOutWholeUpToTheBoundAndCutAtACharacterBoundary) {
  const std::size_t max = Clipboard::kMaxTextBytes;
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"Ana Núñez ✓", "Ana Núñez ✓"},
      {std::string(max, 'a'), std::string(max, 'a')},
      // "ñ" (two bytes) straddles the bound: it goes whole.
      {std::string(max - 1, 'a') + "ñzz", std::string(max - 1, 'a')},
      // "✓" (three bytes) ends exactly on the bound: it stays.
      {std::string(max - 3, 'a') + "✓z", std::string(max - 3, 'a') + "✓"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    MemoryClipboard memory;
    ASSERT_TRUE(memory.SetText(c.text).Ok());
    EXPECT_EQ(memory.GetText(), c.expected);
  }
}

TEST(SdlClipboard, KeepsTheTextOnTheSystemClipboard) {
  // The last argument 0 keeps a value that is already set. This has to happen before the first
  // Create, since SDL reads the variable when its video part starts.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);  // the test's own choice unless the run set one
  auto first = SdlClipboard::Create();
  // A machine without SDL video skips the test, but once the first object exists a failure of the
  // second counts as a real one.
  if (!first) GTEST_SKIP() << "no SDL video here: " << first.ErrorText();
  auto second = SdlClipboard::Create();
  ASSERT_TRUE(second) << second.ErrorText();
  ASSERT_TRUE(first.Value()->SetText("Ana Núñez ✓").Ok());
  EXPECT_EQ(first.Value()->GetText(), "Ana Núñez ✓");
  EXPECT_EQ(second.Value()->GetText(), "Ana Núñez ✓") << "the system's clipboard, not one per object";
  // Emptied through one object and read through the other, so clearing is shared in the same way
  // as copying.
  ASSERT_TRUE(second.Value()->SetText("").Ok());
  EXPECT_EQ(first.Value()->GetText(), "");
}

TEST(PlayerClipboard, HeadlessThePlayerKeepsItsOwn) {
  Testing::TempDir folder("terrace-entry-services");
  Testing::TestPlayer t;
  // Declared after the player and therefore destroyed before it, so the subscriptions end while
  // the player still exists.
  std::vector<Subscription> hooks;
  PlayerOptions o;
  o.headless = true;
  // Both the data folder and HOME point into the temporary folder, which keeps the user's own
  // files out of the test.
  o.dataDir = (folder.Path() / "data").string();
  ASSERT_TRUE(InstallPlatformServices(t.player(), o, {{"HOME", folder.Path().string()}}, hooks).Ok());
  // The cast gives null both for a missing service and for another kind of clipboard, so this one
  // line covers both.
  EXPECT_NE(dynamic_cast<MemoryClipboard*>(t->services().Find<Clipboard>()), nullptr);
}

}  // namespace
