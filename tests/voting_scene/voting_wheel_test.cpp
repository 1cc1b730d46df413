// The voting wheel as the match scene builds it, headless: a drag and throw that ends on
// the 30-degree grid with one card in the frame at several frame rates, the floored
// percentages and the cards of invalid responses, and the signed vote's path through a
// worker thread (a refused vote gives the button back and keeps the stored choice).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/anim/tweens.h"
#include "engine/core/game_object.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_trigger_area.h"
#include "platform/http/fake_http_client.h"
#include "platform/http/http_client.h"
#include "platform/preference_store.h"
#include "platform/settings.h"
#include "tests/support/test_player.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/scene/scene_parts.h"
#include "voting/scene/voting_wheel.h"
#include "voting/screens/card_wheels.h"
#include "voting/screens/language_manager.h"
#include "voting/screens/player_cards.h"
#include "voting/screens/voting_screen.h"

namespace {

using namespace Terrace;
using namespace MotmSubmodule;

// Goes into the settings as secretVote, and into BuildSignedVote directly in the last test.
constexpr const char* kVoteSecret = "VoteSecretVoteSecretVoteSecretVoteSecret";

// Milliseconds since the epoch, the unit OneMatch uses for the start and end of a match.
double NowMs() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// The id doubles as the shirt number. An empty name or enabled = false makes a response that gets
// no card though its votes still count.
responses Response(const std::string& id, int votes, const std::string& name, bool enabled = true) {
  responses r;
  r.response = id;
  r.votes = votes;
  r.metaData.playerName = name;
  r.metaData.playerNumber = id;
  r.metaData.playerEnabled = enabled;
  return r;
}

// The match began an hour ago (3600e3 ms) and by default ends an hour from now, so it is open. The
// default is worked out anew at each call. The name J3 is the one Wheel sets on its screen.
TargetsDataModel OneMatch(std::vector<responses> candidates, double endMs = NowMs() + 3600e3) {
  targets t;
  t.targetName = "J3";
  t.startTime = NowMs() - 3600e3;
  t.endTime = endMs;
  t.responses = std::move(candidates);
  TargetsDataModel model;
  model.targets.push_back(std::move(t));
  return model;
}

// Ids run from p0 to p(players - 1), so an id on a card tells which candidate it shows.
TargetsDataModel Squad(int players) {
  std::vector<responses> r;
  for (int i = 0; i < players; ++i) r.push_back(Response("p" + std::to_string(i), 0, "Player " + std::to_string(i)));
  return OneMatch(std::move(r));
}

struct Wheel {
  std::unique_ptr<Testing::TestPlayer> t;
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  VotingScreen* screen = nullptr;

  explicit Wheel(double fps) : t(std::make_unique<Testing::TestPlayer>(1.0 / fps)) {
    Player& p = t->player();
    p.screen().width = 1080;
    p.screen().height = 1920;
    p.services().Provide<PreferenceStore>(prefs);
    auto settings = std::make_shared<Settings>();
    settings->secretVote = kVoteSecret;
    p.services().Provide<Settings>(settings);
    InstallHttpClient(p, http);
    InstallTweens(p);
    GameObject& root = p.CreateObject("Data");
    Config& config = root.AddComponent<Config>();
    ConfigModel document;
    document.motm.endpoints.userScoreData = "http://service.test/vote";
    document.motm.strings["en"].confirmationWindowMessage = "Vote for ";
    config.Publish(document);
    DataDispatcher& dispatcher = root.AddComponent<DataDispatcher>();
    dispatcher.deviceUniqueIdentifier = "id-1";  // the identity without a signed-in user
    LanguageManager& languages = root.AddComponent<LanguageManager>();
    Canvas& canvas = Ui::MakeCanvas(p, "Canvas");
    RectTransform& rect = Ui::MakeRect(canvas.gameObject(), "votingScreen");
    rect.Stretch();
    Ui::AddGroup(rect.gameObject(), 1);
    screen = &rect.gameObject().AddComponent<VotingScreen>();
    const VotingWheelParts wheel = BuildVotingWheel(p, rect.gameObject(), *screen);
    HandOutParts(p, {.dispatcher = &dispatcher, .languages = &languages, .wheel = wheel.turning, .highlight = wheel.highlight});
    t->RunFrames(2);
    screen->SetTargetName("J3");
  }

  float Angle() const { return Carousel::Instance()->CurrentRotation(); }
  // The cards whose trigger area overlaps the frame's.
  std::vector<PlayerCarouselCardView*> InFrame() const {
    std::vector<PlayerCarouselCardView*> in;
    const UiTriggerArea* frame = PlayerHighlightCard::Instance()->GetComponent<UiTriggerArea>();
    for (auto& weak : screen->CarouselCards)
      if (PlayerCarouselCardView* card = weak.Get())
        if (card->GetComponent<UiTriggerArea>()->Overlaps(*frame)) in.push_back(card);
    return in;
  }
  // The response of the one card in the frame ("" when there is not exactly one).
  std::string Offered() const {
    const auto in = InFrame();
    return in.size() == 1 && in[0]->CurrentDataModel ? in[0]->CurrentDataModel->ResponseID : std::string();
  }
  // A tap on the named UI object, as an input script's tap lands.
  void Tap(const char* name) {
    auto at = LocateUiObject(t->player(), name);
    ASSERT_TRUE(at) << name;
    t->Tap(*at);
  }
  // A drag down (positive) or up by whole steps of 10 px, one step every `framesPerStep`
  // frames (slow enough to throw nothing), the finger lifted where it stopped.
  void Drag(int steps, int framesPerStep = 10, bool lift = true) {
    t->Down(finger);
    t->RunFrames(1);
    for (int i = 0; i < std::abs(steps); ++i) {
      finger.y += steps > 0 ? -10.0f : 10.0f;
      t->Move(finger);
      t->RunFrames(framesPerStep);
    }
    if (lift) Lift();
  }
  void Lift() {
    t->Up(finger);
    t->RunFrames(1);
  }
  Vector2 finger{300, 1200};
  std::vector<std::string> Scores() const {
    std::vector<std::string> out;
    for (const auto& m : screen->PlayerCardData) out.push_back(m.VoteScore);
    return out;
  }
};

class WheelThrow : public testing::TestWithParam<double> {};

TEST_P(WheelThrow, ADragAndThrowEndsOnTheGridWithOneCardInTheFrame) {
  Wheel w(GetParam());
  w.screen->TargetDataModelReceived.Raise(Squad(14));
  w.t->RunFrames(3);
  ASSERT_EQ(w.InFrame().size(), 1u);

  struct Case {
    Vector2 from, to;
    double seconds;
  };
  // A slow drag down (follows the finger, then snaps), a fast throw up, a short flick up.
  const Case cases[] = {{{300, 1300}, {300, 1000}, 0.6}, {{300, 500}, {300, 1500}, 0.08}, {{300, 900}, {300, 1100}, 0.3}};
  // Updated after every case, so each swipe is measured against the angle where the last one came
  // to rest.
  float before = w.Angle();
  for (const Case& c : cases) {
    w.t->Swipe(c.from, c.to, c.seconds);
    w.t->RunSeconds(1.5);
    const float angle = w.Angle();
    // Rounding can leave the angle just under a multiple of 30: 59.9999 gives a remainder of
    // 29.9999, not 0. Both ends of the range therefore count as on the grid.
    const float offGrid = std::fmod(angle, 30.0f);
    EXPECT_TRUE(offGrid < 1e-3f || offGrid > 30 - 1e-3f) << angle;
    // Without this, a wheel that ignored the swipe would pass, since it would still be resting on
    // the grid.
    EXPECT_GT(std::abs(angle - before), 1.0f) << "the wheel turned";
    // Settled: a further second does not move it.
    w.t->RunSeconds(1.0);
    EXPECT_FLOAT_EQ(w.Angle(), angle);
    const auto in = w.InFrame();
    ASSERT_EQ(in.size(), 1u) << angle;
    ASSERT_TRUE(in[0]->CurrentDataModel);
    // potentialResponse is the id a vote would send, so it has to belong to the card the fan sees
    // in the frame.
    EXPECT_EQ(PlayerHighlightCard::Instance()->potentialResponse, in[0]->CurrentDataModel->ResponseID);
    before = angle;
  }
}

INSTANTIATE_TEST_SUITE_P(FrameRates, WheelThrow, testing::Values(30.0, 60.0, 144.0));

TEST(VotingWheel, ASlowDragSnapsToTheNearestStepAndExactlyHalfwayStays) {
  struct Case {
    int steps;       // degrees dragged past the wheel's angle 0 (one per 10 px)
    float settled;   // where the wheel comes to rest
    bool frameTold;  // the frame hears the wheel stopped
  };
  const Case cases[] = {{14, 0, true}, {15, 15, false}, {16, 30, true}, {45, 45, false}, {-15, 345, false}, {-16, 330, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    Wheel w(60);
    w.screen->TargetDataModelReceived.Raise(Squad(14));
    w.t->RunFrames(2);
    Carousel::Instance()->Reset();
    w.Drag(c.steps);
    w.t->RunSeconds(1.0);
    EXPECT_NEAR(w.Angle(), c.settled, 1e-3);
    // Told, the frame's vote area fills out again; half way it stays empty.
    EXPECT_FLOAT_EQ(PlayerHighlightCard::Instance()->votingBg.Get()->fillAmount, c.frameTold ? 1.0f : 0.0f);
  }
}

TEST(VotingWheel, ADragFollowsTheFingerAndAThrowKeepsTurning) {
  Wheel w(60);
  w.screen->TargetDataModelReceived.Raise(Squad(12));
  w.t->RunFrames(2);
  Carousel& wheel = *Carousel::Instance();
  // 100 px down in steps of 10: +1 degree a step.
  w.t->Down({300, 1200});
  w.t->RunFrames(1);
  for (int i = 1; i <= 10; ++i) {
    w.t->Move({300, 1200.0f - 10.0f * static_cast<float>(i)});
    w.t->RunFrames(1);
  }
  // Ten steps less the first give 9 degrees, and the tolerance allows one step either way.
  EXPECT_NEAR(w.Angle(), 9.0f, 1.01f);  // the first step opens the drag
  w.t->Up({300, 1100});
  w.t->RunFrames(1);
  EXPECT_FALSE(wheel.SpinningClockwise);
  w.t->RunSeconds(1);
  // The grid step is 30 degrees, so 15 is the halfway point and about 9 falls back to 0.
  EXPECT_NEAR(w.Angle(), 0.0f, 1e-3f);  // under 15 past the step: back to it
  // The largest throw up turns 120 degrees before snapping.
  wheel.FinishDrag(-30);
  w.t->RunSeconds(0.4);
  // The angle runs down from 360 in this direction, so 360 minus it is the distance turned. After
  // 0.4 seconds the wheel must be past 60 of its 120 degrees; it then rests at 360 - 120 = 240.
  EXPECT_GT(360.0f - w.Angle(), 60.0f);
  w.t->RunSeconds(1.0);
  EXPECT_NEAR(w.Angle(), 240.0f, 1e-3f);
}

TEST(VotingWheel, PercentagesAreFlooredAndInvalidResponsesCountWithoutACard) {
  struct Case {
    const char* what;
    std::vector<responses> candidates;
    std::vector<std::string> scores;
    int badFields;
  };
  // One vote of three is 33.3 and two are 66.6, cut to 33 and 66, so the sum may stay below 100.
  // In the last case a has 1 of 1 + 1 + 2 = 4 votes, hence 25; leaving out the two invalid
  // responses would give 100.
  const Case cases[] = {
      {"no votes", {Response("a", 0, "A"), Response("b", 0, "B"), Response("c", 0, "C")}, {"0", "0", "0"}, 0},
      {"thirds", {Response("a", 1, "A"), Response("b", 2, "B")}, {"33", "66"}, 0},
      {"disabled and unnamed count", {Response("a", 1, "A"), Response("b", 1, "B", false), Response("c", 2, "")},
       {"25"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wheel w(60);
    // Has to be stored before the data arrives, because the cards are filled from the model raised
    // on the next line.
    w.prefs->SetInt("J3", 0);  // voted: the cards show their percentages
    w.screen->TargetDataModelReceived.Raise(OneMatch(c.candidates));
    w.t->RunFrames(3);
    EXPECT_EQ(w.Scores(), c.scores);
    EXPECT_EQ(w.screen->badFields, c.badFields);
    EXPECT_TRUE(w.screen->alreadyVoted);
    EXPECT_EQ(w.screen->PendingMessage(), "thankyouForVoting");
    for (auto& weak : w.screen->CarouselCards) {
      // With fewer candidates than cards a card may hold no data, so both the card and its model
      // are checked.
      if (auto* card = weak.Get(); card && card->CurrentDataModel) {
        EXPECT_TRUE(card->CurrentDataModel->alreadyVoted);
      }
    }
  }
}

TEST(VotingWheel, TheFirstLayoutClosesTheRingBehindTheWheel) {
  EXPECT_EQ(FirstLayoutModel(11, 11), 4);
  EXPECT_EQ(FirstLayoutModel(5, 11), 5);
  EXPECT_EQ(FirstLayoutModel(6, 11), 5);
  // With 14 candidates, slots 0 to 5 take 0 to 5 and slots 6 to 11 take 8 to 13. Candidates 6 and
  // 7 are left out, and 13 in slot 11 meets 0 in slot 0.
  for (int j = 0; j < 12; ++j) EXPECT_EQ(FirstLayoutModel(j, 14), j <= 5 ? j : j + 2) << j;
  // Fewer than six: the ring repeats, continuous across the front (slot 11 then slot 0).
  EXPECT_EQ(FirstLayoutModel(11, 4), 3);
  // Counting back from candidate 3 in slot 11 gives 2, 1, 0, then 3 again in slot 7 and 2 in slot
  // 6.
  EXPECT_EQ(FirstLayoutModel(6, 4), 2);
  // -1 means there is no candidate, so it must not be used as an index.
  EXPECT_EQ(FirstLayoutModel(0, 0), -1);
}

TEST(VotingWheel, ACardPushedBackOutOfTheTriggerIsLoadedAgainTheOtherWay) {
  Wheel w(60);
  w.screen->ShowScreen.Raise();
  w.screen->TargetDataModelReceived.Raise(Squad(14));
  w.t->RunSeconds(1);
  PlayerCarouselCardView& card = *w.screen->CarouselCards[6].Get();  // just ahead of the trigger
  ASSERT_EQ(card.CurrentDataModel->ResponseID, "p8");
  // Down: the wheel turns counter-clockwise and slot 6 moves into the trigger, where it
  // takes the model after the front end of the ring.
  w.Drag(14, 4, false);
  EXPECT_EQ(card.CurrentDataModel->ResponseID, "p6");
  const UiTriggerArea& trigger = *w.screen->loadPlayerCarouselCardDataTrigger.Get()->GetComponent<UiTriggerArea>();
  ASSERT_TRUE(card.GetComponent<UiTriggerArea>()->Overlaps(trigger));
  // Back up before it got through: it leaves the way it came and is the back end's again.
  for (int i = 0; i < 8; ++i) {
    w.finger.y += 10;
    w.t->Move(w.finger);
    w.t->RunFrames(4);
  }
  ASSERT_FALSE(card.GetComponent<UiTriggerArea>()->Overlaps(trigger));
  EXPECT_EQ(card.CurrentDataModel->ResponseID, "p8");
  w.Lift();
  w.t->RunSeconds(1);
  // The ring is whole: the next card down the trigger continues it.
  EXPECT_EQ(w.screen->currentIndex, 5);
  EXPECT_EQ(w.screen->backCurrentIndex, 8);
}

TEST(VotingWheel, TheQuestionIsEnglishFirstThenTheFansLanguageWithItsMarkOnTheNamesLine) {
  Wheel w(60);
  std::vector<responses> squad = {Response("p0", 0, "Ana"), Response("p1", 0, "Álex Quintana"), Response("p2", 0, "Bea")};
  w.screen->TargetDataModelReceived.Raise(OneMatch(squad));
  w.t->RunFrames(3);
  // The next card turns into the frame.
  w.Drag(30);
  w.t->RunSeconds(1);
  PlayerHighlightCard& frame = *PlayerHighlightCard::Instance();
  Text& question = *frame.confirmationWindowText.Get();
  ASSERT_EQ(w.Offered(), "p1");
  EXPECT_EQ(question.text, std::string("Vote for Álex Quintana") + kNoBreakSpace + "?") << "English on entering";
  LanguageManager& languages = *LanguageManager::Instance();
  languages.AppStrings.confirmationWindowMessage = "¿Quieres votar a ";
  languages.RefreshLanguage();
  EXPECT_EQ(question.text, std::string("¿Quieres votar a Álex Quintana") + kNoBreakSpace + "?");
  // On the screen: the mark never sits alone on a line of its own.
  w.Tap("voteButton");
  w.t->RunSeconds(0.5);
  const TextLayout& layout = question.Layout();
  ASSERT_FALSE(layout.lines.empty());
  const TextLine& last = layout.lines.back();
  EXPECT_GT(last.endChar - last.firstChar, 2) << "the last line holds more than the mark";
}

TEST(VotingWheel, TheFansAcceptedVoteCountsInThePercentagesAtOnce) {
  Wheel w(60);
  w.http->SetHandler([](const HttpRequest&) -> Result<HttpResponse> {
    HttpResponse answer;
    answer.statusCode = 200;
    answer.body = "{}";
    return answer;
  });
  // Twelve votes so far, none for the player in the frame.
  auto match = [](int first, int second) {
    return OneMatch({Response("p0", first, "Ana"), Response("p1", second, "Bea"), Response("p2", 1, "Cris")});
  };
  w.screen->TargetDataModelReceived.Raise(match(0, 11));
  w.t->RunFrames(3);
  ASSERT_EQ(w.Offered(), "p0");
  w.Tap("voteButton");
  w.t->RunSeconds(0.5);
  w.Tap("confirmVoteButton");
  ASSERT_TRUE(w.t->StepUntil([&] { return w.t->log().Contains("Request Complete"); }));
  w.t->RunFrames(3);
  EXPECT_TRUE(w.screen->alreadyVoted);
  EXPECT_EQ(w.Scores(), (std::vector<std::string>{"7", "84", "7"})) << "1, 11 and 1 of 13";
  // The next document holds the vote: it is not counted twice; later votes add as usual.
  w.screen->TargetDataModelReceived.Raise(match(1, 11));
  w.t->RunFrames(3);
  EXPECT_EQ(w.Scores(), (std::vector<std::string>{"7", "84", "7"}));
  w.screen->TargetDataModelReceived.Raise(match(2, 12));
  w.t->RunFrames(3);
  EXPECT_EQ(w.Scores(), (std::vector<std::string>{"13", "80", "6"}));
}

TEST(VotingWheel, AReturningFanFindsTheWheelOnTheirPick) {
  UserHistoryModel history;
  auto record = [&history](const std::string& target, const std::string& input) {
    UserHistory::Scores s;
    s.targetName = target;
    s.input = input;
    history.scores.push_back(s);
  };
  // Voted from this device.
  {
    Wheel w(60);
    w.prefs->SetInt("J3", 0);
    w.prefs->SetString("vote-J3", "p9");
    w.screen->ShowScreen.Raise();
    w.screen->TargetDataModelReceived.Raise(Squad(14));
    w.t->RunSeconds(1);
    EXPECT_EQ(w.Offered(), "p9");
    EXPECT_TRUE(PlayerHighlightCard::Instance()->yourVote.Get()->ActiveSelf());
    // The ring goes on from the pick both ways.
    w.Drag(-30);
    w.t->RunSeconds(1.5);
    EXPECT_EQ(w.Offered(), "p8");
    w.Drag(60);
    w.t->RunSeconds(1.5);
    EXPECT_EQ(w.Offered(), "p10");
  }
  // Recorded by the service (another device): the history arrives after the first layout,
  // before the fan touched the wheel.
  {
    Wheel w(60);
    record("J1", "p2");  // the same ids on another match mark nothing here
    record("J3", "p4");
    w.screen->ShowScreen.Raise();
    w.screen->TargetDataModelReceived.Raise(Squad(14));
    w.t->RunFrames(3);
    EXPECT_EQ(w.Offered(), "p0");
    w.screen->UserHistoryModelReceived.Raise(history);
    w.t->RunSeconds(1);
    EXPECT_EQ(w.Offered(), "p4");
    EXPECT_TRUE(w.screen->alreadyVoted) << "the service holds the fan's vote";
    EXPECT_EQ(w.screen->PendingMessage(), "thankyouForVoting");
    EXPECT_TRUE(PlayerHighlightCard::Instance()->yourVote.Get()->ActiveSelf());
    int marked = 0;
    for (const PlayerCarouselCardModel& m : w.screen->PlayerCardData) marked += m.IsUserVote;
    EXPECT_EQ(marked, 1);
  }
  // Only another match in the history: nothing marked, not voted, the wheel on player 1.
  {
    Wheel w(60);
    history.scores.clear();
    record("J1", "p4");
    w.screen->UserHistoryModelReceived.Raise(history);
    w.screen->ShowScreen.Raise();
    w.screen->TargetDataModelReceived.Raise(Squad(14));
    w.screen->UserHistoryModelReceived.Raise(history);
    w.t->RunSeconds(1);
    EXPECT_EQ(w.Offered(), "p0");
    EXPECT_FALSE(w.screen->alreadyVoted);
    for (const PlayerCarouselCardModel& m : w.screen->PlayerCardData) EXPECT_FALSE(m.IsUserVote) << m.ResponseID;
  }
}

TEST(VotingWheel, OnlyACandidateWithoutAnyPictureAddressShowsTheLoadingPicture) {
  Wheel w(60);
  const auto loading = std::make_shared<Texture>(2, 2);
  const auto ana = std::make_shared<Texture>(2, 2);
  DataDispatcher::UltimateHeadshotLookup()[PlayerCarouselCardView::kLoadingHeadshotPath] = loading;  // no content host set
  DataDispatcher::UltimateHeadshotLookup()["http://pics.test/ana.png"] = ana;
  // Five players on twelve cards: recycling hands a card another player.
  std::vector<responses> squad = {Response("p0", 0, "Ana"), Response("p1", 0, "Bea"), Response("p2", 0, "Cris"),
                                  Response("p3", 0, "Dani"), Response("p4", 0, "Eva")};
  squad[0].metaData.playerImage = "http://pics.test/ana.png";
  squad[1].metaData.playerImage = "";            // empty: nothing to look up
  squad[2].metaData.playerImage = std::nullopt;  // absent from the document
  squad[3].metaData.playerImage = "http://pics.test/ana.png";
  squad[4].metaData.playerImage = std::nullopt;
  w.screen->TargetDataModelReceived.Raise(OneMatch(squad));
  w.t->RunFrames(3);
  auto shown = [&](const std::string& response) -> std::shared_ptr<Texture> {
    for (auto& weak : w.screen->CarouselCards)
      if (PlayerCarouselCardView* card = weak.Get(); card && card->CurrentDataModel && card->CurrentDataModel->ResponseID == response)
        return card->headshot.Get()->texture;
    ADD_FAILURE() << response;
    return nullptr;
  };
  const PlayerCarouselCardView& any = *w.screen->CarouselCards[0].Get();
  EXPECT_EQ(shown("p0"), ana);
  EXPECT_EQ(shown("p1"), any.placeholderHeadshotTexture);
  EXPECT_EQ(shown("p2"), loading);
  // Spun both ways, the recycled cards take one another's players (a card that showed
  // Ana's picture now shows a player without one, and back): each shows its own player's.
  const std::map<std::string, std::shared_ptr<Texture>> expected = {
      {"p0", ana}, {"p1", any.placeholderHeadshotTexture}, {"p2", loading}, {"p3", ana}, {"p4", loading}};
  std::set<std::string> changed;  // the cards whose player changed
  for (const auto& [from, to] : {std::pair{Vector2{300, 1500}, Vector2{300, 600}}, std::pair{Vector2{300, 600}, Vector2{300, 1500}}}) {
    std::vector<std::string> before;
    for (auto& weak : w.screen->CarouselCards) before.push_back(weak.Get()->CurrentDataModel->ResponseID);
    w.t->Swipe(from, to, 0.5);
    w.t->RunSeconds(2);
    for (auto& weak : w.screen->CarouselCards) {
      const PlayerCarouselCardView* card = weak.Get();
      ASSERT_TRUE(card && card->CurrentDataModel);
      SCOPED_TRACE(card->CurrentDataModel->ResponseID);
      EXPECT_EQ(card->headshot.Get()->texture, expected.at(card->CurrentDataModel->ResponseID));
    }
    for (size_t j = 0; j < before.size(); ++j)
      if (before[j] != w.screen->CarouselCards[j].Get()->CurrentDataModel->ResponseID)
        changed.insert(before[j] + ">" + w.screen->CarouselCards[j].Get()->CurrentDataModel->ResponseID);
  }
  EXPECT_FALSE(changed.empty()) << "the spins recycled cards";
  // The document's own records tell the two apart.
  const auto parsed = ParseTargetsDataModel(
      R"({"targets": [{"targetName": "J3", "responses": [{"response": "a", "metaData": {"playerImage": ""}},
                                                         {"response": "b", "metaData": {}}]}]})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->targets[0].responses[0].metaData.playerImage, std::optional<std::string>(""));
  EXPECT_EQ(parsed->targets[0].responses[1].metaData.playerImage, std::nullopt);
}

TEST(VotingWheel, TheMatchLineShowsTheMatchsOwnLabelOnOneLine) {
  Wheel w(60);
  TargetsDataModel model = Squad(3);
  w.screen->TargetDataModelReceived.Raise(model);
  EXPECT_EQ(w.screen->weekNumber.Get()->text, "J3") << "without a label, the name";
  model.targets[0].metaData.title = "Jornada 3: CF Marisma – Atlético Robledal de los Infantes";
  w.screen->TargetDataModelReceived.Raise(model);
  Text& line = *w.screen->weekNumber.Get();
  EXPECT_EQ(line.text, model.targets[0].metaData.title);
  EXPECT_EQ(w.screen->targetName, "J3");
  EXPECT_EQ(line.Layout().lines.size(), 1u);
  EXPECT_LE(line.Layout().size.x, RectOf(line.gameObject()).Rect().width + 0.5f);
}

TEST(VotingWheel, RecyclingContinuesTheRingInBothDirections) {
  Wheel w(60);
  w.screen->ShowScreen.Raise();
  w.screen->TargetDataModelReceived.Raise(Squad(14));
  w.t->RunFrames(2);
  PlayerCarouselCardView& card = *w.screen->CarouselCards[6].Get();
  Carousel::Instance()->SpinningClockwise = false;
  // Slot 6 first holds p8. Refilled in this direction it follows its neighbour in slot 5, which
  // holds p5, and so gets p6.
  w.screen->OnLoadPlayerCarouselCardDataTrigger(card);
  EXPECT_EQ(card.CurrentDataModel->ResponseID, "p6");
  // The first player has to go before the second is built, since both would use the same Carousel
  // instance. A new wheel also starts from the untouched first layout.
  w.t.reset();
  Wheel w2(60);
  w2.screen->ShowScreen.Raise();
  w2.screen->TargetDataModelReceived.Raise(Squad(14));
  w2.t->RunFrames(2);
  PlayerCarouselCardView& card5 = *w2.screen->CarouselCards[5].Get();
  Carousel::Instance()->SpinningClockwise = true;
  w2.screen->OnLoadPlayerCarouselCardDataTrigger(card5);
  EXPECT_EQ(card5.CurrentDataModel->ResponseID, "p7");  // n - 7: behind slot 6's p8
}

TEST(VotingWheel, ARefusedVoteGivesTheButtonBackAndKeepsTheStoredChoice) {
  Wheel w(60);
  w.prefs->SetInt("share_data", 2);
  std::string body, url;
  w.http->SetHandler([&](const HttpRequest& r) -> Result<HttpResponse> {
    body = r.body;
    url = r.url;
    HttpResponse answer;
    answer.statusCode = 500;
    return answer;
  });
  w.screen->TargetDataModelReceived.Raise(Squad(3));
  w.t->RunFrames(3);
  PlayerHighlightCard& frame = *PlayerHighlightCard::Instance();
  ASSERT_FALSE(frame.potentialResponse.empty());
  // Copied, because the frame's own value may change while frames run below.
  const std::string chosen = frame.potentialResponse;
  frame.OnClickVote();
  frame.OnClickConfirmVote();
  // No frame has run since the confirmation, so the choice is stored before any answer is handled.
  EXPECT_EQ(w.prefs->GetString("vote-J3"), chosen);
  // The request is answered off the main thread, so the test steps until the log shows the refusal
  // was handled.
  ASSERT_TRUE(w.t->StepUntil([&] { return w.t->log().Contains("False"); }));
  w.t->RunFrames(3);
  EXPECT_FALSE(w.screen->alreadyVoted);
  EXPECT_TRUE(frame.voteButton.Get()->ActiveSelf());
  // J3 must stay absent, since a stored value would count as a cast vote; only the choice under
  // vote-J3 remains.
  EXPECT_EQ(w.prefs->GetInt("J3", -1), -1);
  EXPECT_EQ(w.prefs->GetString("vote-J3"), chosen);
  // share_data 2 is no consent.
  EXPECT_NE(body.find("\"valid\":false"), std::string::npos) << body;
  // rfind from position 0 tests the beginning of the URL only, because the time stamp after ts=
  // differs on each run.
  EXPECT_EQ(url.rfind("http://service.test/vote?ts=", 0), 0u);
}

TEST(VotingWheel, TheBodyAndSignatureFollowTheirFixedOrder) {
  // The time stamp is passed in, so the result can be compared as a whole. The quotes in the name
  // show that the body escapes it while the signed text takes it as it is.
  const SignedVote v = BuildSignedVote("Ana \"A\"", "ana@club.test", "id-1", "p7", "J3", true, kVoteSecret, "1700000000");
  EXPECT_EQ(v.body,
            "{\"user\": {\"userName\":\"Ana \\\"A\\\"\",\"userEmail\":\"ana@club.test\",\"sessionId\":\"id-1\","
            "\"score\":{\"input\":\"p7\",\"targetName\":\"J3\",\"valid\":true}}}");
  // The parts are joined without separators: name, email, session id, response, target, secret and
  // time stamp. Changing their order changes the signed text.
  EXPECT_EQ(v.signedText, std::string("Ana \"A\"ana@club.testid-1p7J3") + kVoteSecret + "1700000000");
}

}  // namespace
