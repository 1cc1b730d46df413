// The results wheel as the match scene builds it, headless: the fixed layouts for one to
// six matches and the turning ring from seven, which matches count as open, finished or
// not yet open, winners and ties with the winners popup, where the user's prediction
// comes from, and which logo goes left on an away match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/anim/tweens.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "engine/ui/rect_transform.h"
#include "platform/preference_store.h"
#include "platform/settings.h"
#include "tests/support/test_player.h"
#include "voting/data/data_dispatcher.h"
#include "voting/scene/results_wheel.h"
#include "voting/scene/scene_parts.h"
#include "voting/screens/card_wheels.h"
#include "voting/screens/language_manager.h"
#include "voting/screens/match_cards.h"
#include "voting/screens/result_and_vote_screens.h"

namespace {

using namespace Terrace;
using namespace MotmSubmodule;

// The clock stands still at this value unless a test replaces the screen's `now`; all match times
// are written as offsets from it.
constexpr double kNow = 1'800'000'000;  // the screen's clock, in seconds
constexpr double kHour = 3600;

// Builds one candidate from an id such as "p7": the shirt number is the id without its first
// character ("7"), and the picture address ends in the id. Tests rely on both, for instance when
// they plant a picture for p2 or expect the row "2 Bea". The id must not be empty, as substr(1)
// would throw.
responses Response(const std::string& id, int votes, const std::string& name) {
  responses r;
  r.response = id;
  r.votes = votes;
  r.metaData.playerName = name;
  r.metaData.playerNumber = id.substr(1);
  r.metaData.playerPosition = "Medio";
  r.metaData.playerImage = "http://pics.test/" + id + ".png";
  r.metaData.playerEnabled = true;
  return r;
}

// A match whose voting runs from `startS` to `endS` (seconds; the document holds ms).
targets Match(const std::string& name, double startS, double endS, std::vector<responses> candidates = {}) {
  // Seconds come in and milliseconds go out, so a match starting at kNow is stored as
  // 1,800,000,000,000.
  targets t;
  t.targetName = name;
  t.startTime = startS * 1000;
  t.endTime = endS * 1000;
  t.metaData.homeTeam = "DMV";
  t.metaData.awayTeam = "RIV";
  t.metaData.gameId = "g-" + name;
  // The default pair has 4 votes against 1, so a match made without candidates has one clear
  // winner and no tie.
  if (candidates.empty()) candidates = {Response("p7", 4, "Ana"), Response("p9", 1, "Bea")};
  t.responses = std::move(candidates);
  return t;
}

// Voting ran from ten to five hours before kNow, well clear of the edges that the clock test looks
// at.
targets Finished(const std::string& name) { return Match(name, kNow - 10 * kHour, kNow - 5 * kHour); }

// `shown` finished matches, with a match not yet open in the middle that gets no card.
TargetsDataModel Season(int shown) {
  // Season(3) gives J0, Later, J1, J2. The unopened match sits directly after the first one, so
  // code that counted it, or used its position in the document as the card index, would go wrong
  // from J1 on. Season(0) is an empty document without even that match.
  TargetsDataModel model;
  for (int i = 0; i < shown; ++i) {
    model.targets.push_back(Finished("J" + std::to_string(i)));
    if (i == 0) model.targets.push_back(Match("Later", kNow + kHour, kNow + 5 * kHour));
  }
  return model;
}

// The content does not matter: each call makes a separate texture, and the tests tell pictures
// apart by pointer.
std::shared_ptr<Texture> Picture() { return std::make_shared<Texture>(2, 2); }

// The results screen with its wheel, put together without loading anything. The constructor builds
// the objects and joins them; a test then raises TargetDataModelReceived with a document of its
// own, which makes the screen rebuild its card models and deal them out to the twelve slots. From
// there it reads Slots, Card or Model, drags the wheel, or moves the clock through `screen->now`.
struct Results {
  std::unique_ptr<Testing::TestPlayer> t = std::make_unique<Testing::TestPlayer>(1.0 / 60);
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  AllResultScreen* screen = nullptr;
  DataDispatcher* dispatcher = nullptr;

  Results() {
    Player& p = t->player();
    // The size is fixed before the canvas is made; the positions used in the drags and the view
    // check are in these pixels.
    p.screen().width = 1080;
    p.screen().height = 1920;
    p.services().Provide<PreferenceStore>(prefs);
    auto settings = std::make_shared<Settings>();
    // Logo and icon addresses are built on this host, so the exact addresses expected further down
    // start with it.
    settings->contentHost = "http://content.test";
    p.services().Provide<Settings>(settings);
    InstallTweens(p);
    GameObject& root = p.CreateObject("Data");
    root.AddComponent<Config>();
    dispatcher = &root.AddComponent<DataDispatcher>();
    dispatcher->deviceUniqueIdentifier = "id-1";
    LanguageManager& languages = root.AddComponent<LanguageManager>();
    Canvas& canvas = Ui::MakeCanvas(p, "Canvas");
    RectTransform& rect = Ui::MakeRect(canvas.gameObject(), "allresultScreen");
    rect.Stretch();
    Ui::AddGroup(rect.gameObject(), 1);
    screen = &rect.gameObject().AddComponent<AllResultScreen>();
    // Replaces the real clock, so which matches are open depends only on the document. Tests that
    // need another time assign a new function before raising the document.
    screen->now = [] { return kNow; };
    AllResultCarousel& wheel = BuildResultsWheel(p, rect.gameObject(), *screen);
    // Done after everything is built, because this is where the dispatcher, the languages and the
    // wheel are made known to the parts that use them. The frames that follow let all of them
    // start before a test raises a document.
    HandOutParts(p, {.dispatcher = dispatcher, .languages = &languages, .resultsWheel = &wheel});
    t->RunFrames(2);
  }

  MatchCardView& Card(size_t slot) const { return *screen->CarouselCards.at(slot).Get(); }
  // The match each slot shows, "" for a hidden card.
  std::vector<std::string> Slots() const {
    // A slot counts as empty when its card is switched off or has no model yet, so both read ""
    // and can be compared with the `_` entries of the layout table.
    std::vector<std::string> out;
    for (const auto& weak : screen->CarouselCards) {
      const MatchCardView* card = weak.Get();
      out.push_back(card->gameObject().ActiveSelf() && card->CurrentDataModel ? card->CurrentDataModel->TargetName : "");
    }
    return out;
  }
  // Finds a model by target name, independent of its slot. The reference points into the screen's
  // own list, so fetch it again after raising another document. A missing name throws, which ends
  // the test with the name in the message.
  const MatchCardModel& Model(const std::string& name) const {
    for (const MatchCardModel& m : screen->MatchCardData)
      if (m.TargetName == name) return m;
    throw std::runtime_error("no card for " + name);
  }
  // Fills in the few texts the cards use and refreshes the language. Labels that depend on them
  // stay empty until this has been called, and the tests call it again after a new document before
  // reading those labels.
  void Strings(const std::string& at, const std::string& vs) {
    LanguageManager& manager = *LanguageManager::Instance();
    manager.AppStrings.at = at;
    manager.AppStrings.vs = vs;
    manager.AppStrings.yourPrediction = "Tu voto: ";
    manager.AppStrings.didNotPredict = "Sin voto";
    manager.AppStrings.winner = "Ganador";
    manager.RefreshLanguage();
  }
};

// One row of the layout table: the number of finished matches, the expected name in each slot,
// whether the wheel is locked, and the angle it must end at when it stood at 3 before.
struct LayoutCase {
  int shown;
  std::vector<std::string> slots;  // what each of the twelve slots shows
  bool fixed;
  float angle;
};

// Deals n matches round the twelve slots in turn: Repeat(5) is J0 to J4, J0 to J4 again, then J0
// and J1. n must be above zero.
std::vector<std::string> Repeat(int n) {
  std::vector<std::string> out;
  for (int k = 0; k < 12; ++k) out.push_back("J" + std::to_string(k % n));
  return out;
}

class ResultsLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(ResultsLayout, EachCountOfMatchesHasItsLayout) {
  const LayoutCase& c = GetParam();
  Results r;
  AllResultCarousel& wheel = *AllResultCarousel::Instance();
  // An angle that none of the layouts chooses, so the result shows which ones set their own. With
  // none, one or seven matches it stays at 3; two matches move it to 20, and three to six to 8.
  wheel.RotateCarouselToAngle(3);
  r.screen->TargetDataModelReceived.Raise(Season(c.shown));
  r.t->RunFrames(1);
  EXPECT_EQ(r.screen->totalMatchCardValidToShow, c.shown) << "the match not yet open gets no card";
  EXPECT_EQ(r.Slots(), c.slots);
  EXPECT_EQ(wheel.IsFixedRotation, c.fixed);
  EXPECT_NEAR(wheel.CurrentRotation(), c.angle, 1e-3);
  if (c.shown >= 7) {
    // The two indexes are the ends of the run of models now on the ring. The front one is at 5,
    // the model in slot 5; the back one is the model in slot 6, which for seven matches is 7 - 6 =
    // 1, or J1.
    EXPECT_EQ(r.screen->currentIndex, 5);
    EXPECT_EQ(r.screen->backCurrentIndex, c.shown - 6);
  }
}

const std::string _;  // a hidden slot
// With three matches the last one goes to slot 11, not slot 2: the slots form a ring, so 11, 0 and
// 1 are neighbours and the first match has one card on either side. The lambda at the end turns
// each count into a distinct test name such as "3Matches".
INSTANTIATE_TEST_SUITE_P(
    Counts, ResultsLayout,
    testing::Values(LayoutCase{0, {_, _, _, _, _, _, _, _, _, _, _, _}, true, 3},
                    LayoutCase{1, {"J0", _, _, _, _, _, _, _, _, _, _, _}, true, 3},
                    LayoutCase{2, {"J0", "J1", _, _, _, _, _, _, _, _, _, _}, true, 20},
                    LayoutCase{3, {"J0", "J1", _, _, _, _, _, _, _, _, _, "J2"}, true, 8},
                    LayoutCase{4, Repeat(4), false, 8}, LayoutCase{5, Repeat(5), false, 8},
                    LayoutCase{6, Repeat(6), false, 8},
                    // Slots 6 to 11 close the ring behind the wheel with the last six.
                    LayoutCase{7, {"J0", "J1", "J2", "J3", "J4", "J5", "J1", "J2", "J3", "J4", "J5", "J6"}, false, 3}),
    [](const testing::TestParamInfo<LayoutCase>& p) { return std::to_string(p.param.shown) + "Matches"; });

TEST(ResultsWheel, ALockedWheelIgnoresDragsAndTheRingRecyclesPastSeven) {
  Results r;
  r.screen->TargetDataModelReceived.Raise(Season(2));
  r.t->RunFrames(1);
  AllResultCarousel& wheel = *AllResultCarousel::Instance();
  // A fast swipe of 1000 px in a tenth of a second, followed by more time than a throw takes, so
  // neither the drag nor any coasting afterwards may have moved the wheel.
  r.t->Swipe({500, 500}, {500, 1500}, 0.1);
  r.t->RunSeconds(1.5);
  EXPECT_NEAR(wheel.CurrentRotation(), 20, 1e-3) << "two matches: the wheel stays put";

  // Nine matches (the first turning layout, which brings back the cards the locked one
  // hid): a card passing the trigger counter-clockwise takes the next model after the
  // front, clockwise the one before the back.
  r.screen->TargetDataModelReceived.Raise(Season(9));
  // The handler is called directly and no frame is run after the new document, so the ends of the
  // run are where the layout left them: front at 5, back at 9 - 6 = 3.
  MatchCardView& card = r.Card(6);
  wheel.SpinningClockwise = false;
  r.screen->OnMatchCardDataTrigger(card);
  // The front went from 5 to 6, and the back moved along with it from 3 to 4, as the run keeps its
  // length.
  EXPECT_EQ(card.CurrentDataModel->TargetName, "J6");
  EXPECT_EQ(card.CurrentDataModel->CardIndex, 6);
  wheel.SpinningClockwise = true;
  // Starting from 4, the five calls take the back to 3, 2, 1, 0 and then round to 8, the last of
  // nine matches.
  for (int step = 0; step < 5; ++step) r.screen->OnMatchCardDataTrigger(card);  // back: 4 -> 0 -> 8
  EXPECT_EQ(r.screen->backCurrentIndex, 8) << "wrapped below 0";
  EXPECT_EQ(card.CurrentDataModel->TargetName, "J8");
}

TEST(ResultsWheel, ALockedWheelTurnsOnceItsListGrowsPastSix) {
  // A drag over the front card, slow enough to throw nothing: it turns the wheel by the
  // drag alone (a degree for each 10 px step).
  auto drag = [](Results& r) {
    // Two hundred pixels in twenty steps, each held for eight frames, so the finger is nearly at
    // rest on release. The pause at the end outlasts any coasting, and what remains is the turn
    // made by the drag itself.
    Vector2 finger{420, 800};
    r.t->Down(finger);
    r.t->RunFrames(1);
    for (int i = 0; i < 20; ++i) {
      finger.y += 10;
      r.t->Move(finger);
      r.t->RunFrames(8);
    }
    r.t->Up(finger);
    r.t->RunFrames(1);
    r.t->RunSeconds(1.2);
  };
  AllResultCarousel* wheel = nullptr;
  // The four counts whose layout locks the wheel; from four matches on it may turn.
  for (int before : {0, 1, 2, 3}) {
    SCOPED_TRACE(before);
    Results r;
    // Fetched again for each new harness, since each one builds its own wheel.
    wheel = AllResultCarousel::Instance();
    r.screen->TargetDataModelReceived.Raise(Season(before));
    r.t->RunFrames(1);
    // The locked angle differs with the count, so the test notes it instead of expecting a number.
    const float locked = wheel->CurrentRotation();
    drag(r);
    ASSERT_NEAR(wheel->CurrentRotation(), locked, 1e-3) << "locked";
    r.screen->TargetDataModelReceived.Raise(Season(8));
    r.t->RunFrames(1);
    EXPECT_FALSE(wheel->IsFixedRotation);
    EXPECT_NEAR(wheel->CurrentRotation(), 0, 1e-3) << "the ring starts square on the grid";
    // Eight matches put the back of the run at 8 - 6 = 2, so slots 6 to 11 hold J2 to J7 and the
    // ring closes with J7 next to J0.
    EXPECT_EQ(r.Slots(), (std::vector<std::string>{"J0", "J1", "J2", "J3", "J4", "J5", "J2", "J3", "J4", "J5", "J6", "J7"}));
    drag(r);
    // An upward drag lowers the angle: 0 - 20 is read as 340, because angles run from 0 to 360.
    EXPECT_NEAR(wheel->CurrentRotation(), 340, 0.5) << "twenty steps up turn it twenty degrees";
  }
}

TEST(ResultsWheel, TheLargestThrowTurnsTheWheel150DegreesOverASecond) {
  Results r;
  r.screen->TargetDataModelReceived.Raise(Season(9));
  r.t->RunFrames(1);
  AllResultCarousel& wheel = *AllResultCarousel::Instance();
  // A quick flick down: far over the fastest throw, clamped to it.
  Vector2 finger{420, 1700};
  r.t->Down(finger);
  r.t->RunFrames(1);
  // Two steps of 600 px in successive frames, far more than a finger would do, so that the limit
  // decides the throw and not the exact speed.
  for (int i = 0; i < 2; ++i) {
    finger.y -= 600;
    r.t->Move(finger);
    r.t->RunFrames(1);
  }
  // Noted before the release, so the turn already made by the drag is left out of the 150 degrees.
  const float released = wheel.CurrentRotation();
  r.t->Up(finger);
  r.t->RunFrames(1);
  EXPECT_FLOAT_EQ(wheel.dragVelocity, -30) << "clamped";
  r.t->RunSeconds(0.5);
  // Adding 360 before the remainder keeps the difference positive when the wheel passes zero: from
  // 300 to 90 gives 90 - 300 + 360 = 150.
  const float halfway = std::fmod(wheel.CurrentRotation() - released + 360.0f, 360.0f);
  // An even turn would be at about 75 by now. Being past 100 but short of 149 shows that the throw
  // starts fast and slows down.
  EXPECT_GT(halfway, 100);
  EXPECT_LT(halfway, 149) << "still coasting after half a second";
  r.t->RunSeconds(0.6);
  EXPECT_NEAR(std::fmod(wheel.CurrentRotation() - released + 360.0f, 360.0f), 150, 1e-2);
  // Another second with nothing happening, to catch a wheel that would settle on the nearest card
  // after the throw.
  r.t->RunSeconds(1);
  EXPECT_NEAR(std::fmod(wheel.CurrentRotation() - released + 360.0f, 360.0f), 150, 1e-2) << "no snap";
}

TEST(ResultsWheel, AListGrowingPastSixShowsEveryCardTheFixedLayoutHid) {
  // From each fixed layout to seven: all twelve cards up, every match on the ring. (The
  // wheel keeps the fixed layout's angle, so a card that comes back inside the recycling
  // trigger may take the next match at once.)
  for (int before : {0, 1, 2, 3, 6}) {
    // Each starting count gets a new harness, but the lists of seven and eight follow each other
    // in the same one, so the second step goes from one turning layout to a longer one.
    SCOPED_TRACE(before);
    Results r;
    r.screen->TargetDataModelReceived.Raise(Season(before));
    r.t->RunFrames(1);
    for (int shown : {7, 8}) {  // a later, longer list keeps every card up too
      SCOPED_TRACE(shown);
      r.screen->TargetDataModelReceived.Raise(Season(shown));
      r.t->RunFrames(1);
      const std::vector<std::string> slots = r.Slots();
      // The failure this guards against is a card switched off by a smaller layout and never
      // switched on again, which would leave a gap in the ring.
      EXPECT_EQ(std::count(slots.begin(), slots.end(), ""), 0) << testing::PrintToString(slots);
      for (const char* match : {"J0", "J3", "J6"}) EXPECT_NE(std::find(slots.begin(), slots.end(), match), slots.end()) << match;
    }
  }
  // From a layout whose angle keeps the trigger clear, exactly the first turning layout.
  Results r;
  // Three matches hide nine cards, so this compares the full slot order after they come back with
  // the order a fresh wheel gets for seven.
  r.screen->TargetDataModelReceived.Raise(Season(3));
  r.t->RunFrames(1);
  r.screen->TargetDataModelReceived.Raise(Season(7));
  r.t->RunFrames(1);
  EXPECT_EQ(r.Slots(), (std::vector<std::string>{"J0", "J1", "J2", "J3", "J4", "J5", "J1", "J2", "J3", "J4", "J5", "J6"}));
}

TEST(ResultsWheel, EveryCardShownWholeLiesWithinTheViewAndTheOthersAreGone) {
  // The usual 1920 and a taller screen, since the view and the cards both depend on the screen's
  // shape.
  for (int height : {1920, 2400}) {
    SCOPED_TRACE(height);
    Results r;
    r.t->player().screen().height = height;
    r.screen->TargetDataModelReceived.Raise(Season(9));
    r.t->RunFrames(1);
    AllResultCarousel& wheel = *AllResultCarousel::Instance();
    GameObject* view = r.t->player().Find("resultsView");
    ASSERT_NE(view, nullptr);
    // Corner 0 serves as the lower left and corner 2 as the upper right, so these two alone give
    // the limits of the view.
    Vector2 box[4];
    RectOf(*view).ScreenCorners(box);
    for (float angle = 0; angle < 360; angle += 5) {
      SCOPED_TRACE(angle);
      // Sets the angle directly and then runs a frame, so that the fading has been worked out for
      // this angle before it is read.
      wheel.RotateCarouselToAngle(angle);
      r.t->RunFrames(1);
      int whole = 0;
      for (size_t slot = 0; slot < 12; ++slot) {
        const MatchCardView& card = r.Card(slot);
        const float alpha = GroupAlpha(card.gameObject());
        // Only cards at practically full alpha have to lie inside the view; the rest may stick out
        // while they fade. Of those, a card below half alpha must not take taps, while one between
        // 0.5 and 0.99 is free to do either.
        if (alpha < 0.99f) {
          EXPECT_FALSE(GroupsAllowInteraction(card.gameObject()) && alpha < 0.5f) << "a faded card takes no taps";
          continue;
        }
        ++whole;
        Vector2 c[4];
        RectOf(card.gameObject()).ScreenCorners(c);
        // All four corners are tested, as a card on the wheel may be tilted. Half a pixel is left
        // for rounding.
        for (const Vector2& p : c) {
          EXPECT_GE(p.x, box[0].x - 0.5f) << slot;
          EXPECT_LE(p.x, box[2].x + 0.5f) << slot;
          EXPECT_GE(p.y, box[0].y - 0.5f) << slot;
          EXPECT_LE(p.y, box[2].y + 0.5f) << slot;
        }
      }
      // Without this the loop above would pass on a wheel that showed no card at all.
      EXPECT_GE(whole, 2) << "the front of the wheel is always on show";
    }
  }
}

TEST(ResultsWheel, ACardIsTitledWithTheMatchsOwnLabel) {
  Results r;
  TargetsDataModel model;
  model.targets = {Finished("J09"), Finished("J10")};
  // Only the first match gets a title; the second keeps an empty one to show what the card falls
  // back on.
  model.targets[0].metaData.title = "Jornada 1: CF Marisma – Atlético Robledal";
  r.screen->TargetDataModelReceived.Raise(model);
  EXPECT_EQ(r.Card(0).gameNumber.Get()->text, "Jornada 1: CF Marisma – Atlético Robledal");
  EXPECT_EQ(r.Card(1).gameNumber.Get()->text, "J10") << "without a label, the name";
  EXPECT_EQ(r.Model("J09").TargetName, "J09") << "the vote still names the target";
  // One line on the card's band, however long.
  Text& title = *r.Card(0).gameNumber.Get();
  // Reads the finished text layout, so it sees the size the title really takes: one line, no wider
  // than its own box.
  const TextLayout& layout = title.Layout();
  EXPECT_EQ(layout.lines.size(), 1u);
  EXPECT_LE(layout.size.x, RectOf(title.gameObject()).Rect().width + 0.5f);
}

// The flags expected for one moment on the clock. `done` is not looked at when `future` is set,
// because the test returns once it has seen that there is no card.
struct ClockCase {
  const char* name;
  double now;
  bool live, done, future;
};

class ResultsClock : public testing::TestWithParam<ClockCase> {};

// The match stays fixed at kNow to kNow + kHour and the clock moves around it. Both ends are shut:
// at the very start second and at the very end second the match is not live and counts as done,
// while one second after the start it is live.
TEST_P(ResultsClock, AMatchIsOpenOnlyStrictlyBetweenItsStartAndEndSeconds) {
  const ClockCase& c = GetParam();
  Results r;
  r.screen->now = [&c] { return c.now; };
  TargetsDataModel model;
  model.targets.push_back(Match("J1", kNow, kNow + kHour));
  r.screen->TargetDataModelReceived.Raise(model);
  // A match that has not begun gets no model, so there is nothing further to read in that case.
  ASSERT_EQ(r.screen->MatchCardData.size(), c.future ? 0u : 1u);
  EXPECT_EQ(r.screen->isAtleastOneGameLive, c.live);
  if (c.future) return;
  const MatchCardModel& m = r.screen->MatchCardData[0];
  EXPECT_EQ(m.isLiveGame, c.live);
  EXPECT_EQ(m.isVotingDone, c.done);
  EXPECT_FALSE(m.isFutureGame);
  EXPECT_EQ(m.Winners.size(), 1u) << "an opened match has its winner";
  EXPECT_EQ(r.Card(0).VoteNow.Get()->ActiveSelf(), c.live);
}

INSTANTIATE_TEST_SUITE_P(Edges, ResultsClock,
                         testing::Values(ClockCase{"BeforeTheStart", kNow - 1, false, true, true},
                                         ClockCase{"AtTheStartSecond", kNow, false, true, false},
                                         ClockCase{"ASecondAfterTheStart", kNow + 1, true, false, false},
                                         ClockCase{"AtTheEndSecond", kNow + kHour, false, true, false}),
                         [](const testing::TestParamInfo<ClockCase>& p) { return std::string(p.param.name); });

TEST(ResultsWheel, ALiveMatchOnceSeenKeepsTheFlagAndAVotedOneShowsThePrediction) {
  Results r;
  // Both entries are stored under the target's name, as they are once the user has opened and
  // voted on this match. The vote holds a response id, "p9", which the card turns into the name
  // "Bea".
  r.prefs->SetInt("J1", 0);
  r.prefs->SetString("vote-J1", "p9");
  TargetsDataModel model;
  model.targets.push_back(Match("J1", kNow - kHour, kNow + kHour));
  r.screen->TargetDataModelReceived.Raise(model);
  EXPECT_TRUE(r.Model("J1").IsLiveButVoted);
  EXPECT_EQ(r.Model("J1").YourAnswer, "Bea");
  MatchCardView& card = r.Card(0);
  EXPECT_TRUE(card.VoteNow.Get()->ActiveSelf());
  EXPECT_TRUE(card.VoteNow.Get()->GetComponent<Button>()->interactable) << "still opens the voting screen";
  std::vector<std::string> clicked;
  // The subscription has to be kept in a variable; the handler is only connected while it exists.
  Subscription s = r.screen->CardClick.Subscribe([&](const std::string& target) { clicked.push_back(target); });
  card.OnClickVoteNow();
  EXPECT_EQ(clicked, std::vector<std::string>{"J1"});
  r.Strings("en", "contra");
  EXPECT_EQ(card.yourAnswer.Get()->text, "Tu voto: Bea");

  // The same document an hour after its end: the match itself is no longer open, yet the screen's
  // flag stays set.
  r.screen->now = [] { return kNow + 2 * kHour; };  // voting has closed
  r.screen->TargetDataModelReceived.Raise(model);
  EXPECT_TRUE(r.screen->isAtleastOneGameLive) << "never cleared";
}

TEST(ResultsWheel, ATieShowsTheMultipleWinnersPictureAndThePopupListsTheFirstThree) {
  Results r;
  const std::string icon = r.Card(0).MultipleWinnersIconUrl();
  EXPECT_EQ(icon, "http://content.test/kzq/shared/Unity/Motm/multiple_winners.png");
  const auto iconPicture = Picture();
  const auto headshot = Picture();
  // Pictures are found by their full address, so planting them here spares any download. Only p2
  // gets a headshot, which later separates a found picture from the placeholder.
  DataDispatcher::UltimateHeadshotLookup()[icon] = iconPicture;
  DataDispatcher::UltimateHeadshotLookup()["http://pics.test/p2.png"] = headshot;
  TargetsDataModel model;
  // The votes add up to 24, and four candidates share the top count of 5. The unnamed p3 is left
  // out of the winners, but its votes still count in the total, hence 5 / 24 = 20.8 %, cut down to
  // 20.
  model.targets.push_back(Match("J1", kNow - 10 * kHour, kNow - kHour,
                                {Response("p1", 3, "Ana"), Response("p2", 5, "Bea"), Response("p3", 5, ""),
                                 Response("p4", 5, "Cris"), Response("p5", 1, "Dani"), Response("p6", 5, "Eva")}));
  r.screen->TargetDataModelReceived.Raise(model);
  const std::vector<Winners>& winners = r.Model("J1").Winners;
  ASSERT_EQ(winners.size(), 3u) << "the unnamed tie has no entry";
  EXPECT_EQ(winners[0].Name, "Bea");
  EXPECT_EQ(winners[0].VotingPercent, "20");  // floor(5 / 24 * 100)
  EXPECT_EQ(winners[2].Name, "Eva");
  MatchCardView& card = r.Card(0);
  EXPECT_EQ(card.winner.Get()->texture, iconPicture);
  EXPECT_TRUE(card.MultipleWinner.Get()->ActiveSelf());
  EXPECT_EQ(card.winnerText.Get()->text, "");

  // Four named winners: the popup still lists three, in response order.
  model.targets[0].responses[2].metaData.playerName = "Carla";
  // With p3 now named there are four winners on the model; the limit of three belongs to the
  // popup, not to the list.
  r.screen->TargetDataModelReceived.Raise(model);
  ASSERT_EQ(r.Model("J1").Winners.size(), 4u);
  card.OnClickMultipleWinners();
  // Time for the popup to fade in before its alpha is read.
  r.t->RunSeconds(0.5);
  MultipleWinnerView& popup = *r.screen->multipleWinnerView.Get();
  EXPECT_FLOAT_EQ(popup.cg.Get()->alpha, 1);
  const auto& rows = popup.popUp.Get()->transform().Children();
  ASSERT_EQ(rows.size(), 3u);
  std::vector<std::string> names;
  for (Transform* row : rows) names.push_back(row->gameObject().GetComponent<WinnerRow>()->playerNumberAndName.Get()->text);
  EXPECT_EQ(names, (std::vector<std::string>{"2 Bea", "3 Carla", "4 Cris"}));
  const WinnerRow& first = *rows[0]->gameObject().GetComponent<WinnerRow>();
  EXPECT_EQ(first.votingPercent.Get()->text, "20 %");
  EXPECT_EQ(first.playerHeadshot.Get()->texture, headshot);
  // No picture was planted for p3, so its row keeps the placeholder.
  EXPECT_EQ(rows[1]->gameObject().GetComponent<WinnerRow>()->playerHeadshot.Get()->texture, popup.placeHolderTexture);
  popup.HideMultipleWinner();
  r.t->RunSeconds(0.5);
  // Closing removes the rows, so the next opening starts from an empty list instead of adding to
  // the old one.
  EXPECT_TRUE(popup.popUp.Get()->transform().Children().empty());
  EXPECT_FALSE(popup.cg.Get()->blocksRaycasts);

  // No votes at all: every named candidate wins at 0 %; a single one is the winner alone.
  model.targets[0].responses = {Response("p1", 0, "Ana"), Response("p2", 0, "")};
  // With no votes the highest count is 0 and everyone reaches it, so only the missing name keeps
  // p2 out. The share has to come out as 0 even though the total it is divided by is 0.
  r.screen->TargetDataModelReceived.Raise(model);
  ASSERT_EQ(r.Model("J1").Winners.size(), 1u);
  EXPECT_EQ(r.Model("J1").Winners[0].VotingPercent, "0");
  EXPECT_FALSE(card.MultipleWinner.Get()->ActiveSelf());
  EXPECT_EQ(card.winnerText.Get()->text, "");  // the language block is not in yet
}

TEST(ResultsWheel, TheHistoryWinsOverTheStoredVoteAndItsFirstAnswerStays) {
  Results r;
  TargetsDataModel model;
  targets j1 = Finished("J1");
  j1.responses = {Response("p1", 2, "Ana"), Response("p2", 1, "Bea"), Response("p3", 0, "Cris")};
  model.targets = {j1, Finished("J2"), Finished("J3")};
  r.prefs->SetString("vote-J1", "p1");
  r.prefs->SetString("vote-J2", "p404");  // names no response
  // Sent while there are no matches to apply it to; the checks after the document show that it
  // neither breaks anything nor blocks the stored vote.
  r.dispatcher->UserHistoryModelReceived.Raise(UserHistoryModel{});  // before any document: ignored
  r.screen->TargetDataModelReceived.Raise(model);
  EXPECT_EQ(r.Model("J1").YourAnswer, "Ana") << "the stored vote before any history";
  // An id that matches no response leaves the answer empty, the same as for J3, which has no
  // stored vote.
  EXPECT_EQ(r.Model("J2").YourAnswer, "");
  EXPECT_EQ(r.Model("J3").YourAnswer, "");

  // Makes a history with a single entry: the target's name and the id of the response chosen
  // there.
  auto history = [](const std::string& target, const std::string& input) {
    UserHistoryModel h;
    UserHistory::Scores s;
    s.targetName = target;
    s.input = input;
    h.scores.push_back(s);
    return h;
  };
  // The stored vote says p1 (Ana) and the history says p2, so the answer changes to Bea. From then
  // on it is settled: neither a second history with p3 nor the same document raised again, with
  // the old vote still in the store, may change it.
  r.dispatcher->UserHistoryModelReceived.Raise(history("J1", "p2"));
  EXPECT_EQ(r.Model("J1").YourAnswer, "Bea");
  r.dispatcher->UserHistoryModelReceived.Raise(history("J1", "p3"));
  EXPECT_EQ(r.Model("J1").YourAnswer, "Bea") << "the first answer stays";
  r.screen->TargetDataModelReceived.Raise(model);
  EXPECT_EQ(r.Model("J1").YourAnswer, "Bea");

  r.Strings("en", "contra");
  r.screen->TargetDataModelReceived.Raise(model);
  r.Strings("en", "contra");
  EXPECT_EQ(r.Card(0).yourAnswer.Get()->text, "Tu voto: Bea");
  // J2 is the match whose stored id named nobody, so its card reads as not voted.
  EXPECT_EQ(r.Card(1).yourAnswer.Get()->text, "Sin voto");
}

TEST(ResultsWheel, AnAwayMatchPutsTheAwayLogoLeftAndReadsAt) {
  Results r;
  const auto dmv = Picture(), riv = Picture();
  // The address contains the team code in lower case: "DMV" becomes esp_dmv_dark.png. Both must
  // match exactly, or the cards would not find these pictures.
  DataDispatcher::UltimateHeadshotLookup()["http://content.test/kzq/shared/logos/esp_dmv_dark.png"] = dmv;
  DataDispatcher::UltimateHeadshotLookup()["http://content.test/kzq/shared/logos/esp_riv_dark.png"] = riv;
  TargetsDataModel model;
  model.targets = {Finished("Home"), Finished("Away")};
  // The same two teams swapped, so the two cards differ only in which side is at home.
  model.targets[1].metaData.homeTeam = "RIV";
  model.targets[1].metaData.awayTeam = "DMV";
  r.screen->TargetDataModelReceived.Raise(model);
  r.Strings("en", "contra");
  MatchCardView& home = r.Card(0);
  MatchCardView& away = r.Card(1);
  // The model keeps the real home team's logo. The swap happens on the card alone, where
  // `homeTeam` is the left picture and `awayTeam` the right one, whichever team plays at home.
  EXPECT_EQ(away.CurrentDataModel->HomeTeamURL, "http://content.test/kzq/shared/logos/esp_riv_dark.png");
  EXPECT_EQ(home.homeTeam.Get()->texture, dmv);
  EXPECT_EQ(home.awayTeam.Get()->texture, riv);
  EXPECT_EQ(home.atOrVs.Get()->text, "contra");
  EXPECT_EQ(away.homeTeam.Get()->texture, dmv) << "the away team's logo on the left";
  EXPECT_EQ(away.awayTeam.Get()->texture, riv);
  EXPECT_EQ(away.atOrVs.Get()->text, "en");
}

}  // namespace
