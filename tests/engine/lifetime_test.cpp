// Weak handles, deferred and delayed destruction, single instances, delayed calls.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/player.h"
#include "engine/core/single_instance.h"

using namespace Terrace;

namespace {

// Once adds 100 and Tick adds 1, so a single total tells how often each ran: 102 is two ticks and
// one Once.
class Marker : public Component {
 public:
  int calls = 0;
  void Tick() { ++calls; }
  void Once() { calls += 100; }
};

class Singleton : public Component, public SingleInstance<Singleton> {};

struct Fixture : testing::Test {
  Player player{std::make_unique<FixedStepClock>(0.25)};
  StateScope state{player.state()};  // the test body reads the player's single instances
  void SetUp() override {
    player.scenes().Register(0, "Start", [](Player&) {});
    player.Boot();
  }
};

using Lifetimes = Fixture;

TEST_F(Lifetimes, AWeakHandleReadsEmptyOnceItsTargetIsDestroyedAtTheEndOfTheFrame) {
  GameObject& object = player.CreateObject("target");
  Marker& marker = object.AddComponent<Marker>();
  Weak<GameObject> weakObject = object;
  Weak<Marker> weakMarker = marker;
  Weak<Component> weakBase = weakMarker;
  player.Destroy(object);
  // Between Destroy and the end of the frame the object is marked Destroyed() but still reachable;
  // a weak handle alone does not show that it is on its way out.
  EXPECT_EQ(weakObject.Get(), &object);  // destruction is deferred to the end of the frame
  EXPECT_TRUE(object.Destroyed());
  player.Step();
  EXPECT_EQ(weakObject.Get(), nullptr);
  EXPECT_EQ(weakMarker.Get(), nullptr);
  EXPECT_FALSE(weakBase);
  EXPECT_EQ(player.Find("target"), nullptr);
}

TEST_F(Lifetimes, DestroyingAParentDestroysItsChildrenAndDelayedDestroyWaitsScaledTime) {
  GameObject& parent = player.CreateObject("parent");
  Weak<GameObject> child = parent.CreateChild("child");
  GameObject& later = player.CreateObject("later");
  Weak<GameObject> weakLater = later;
  // One second is four steps of 0.25 s. The object must be alive after three of them, at 0.75 s,
  // and is checked as gone after the fifth.
  player.Destroy(later, 1.0f);
  player.Destroy(parent);
  player.Step();
  EXPECT_FALSE(child);
  player.Step();
  player.Step();
  EXPECT_TRUE(weakLater);
  player.Step();
  player.Step();
  EXPECT_FALSE(weakLater);
}

TEST_F(Lifetimes, TheFirstSingleInstanceWinsAndTheFieldClearsWhenItIsDestroyed) {
  EXPECT_EQ(Singleton::Instance(), nullptr);
  Singleton& first = player.CreateObject("a").AddComponent<Singleton>();
  Singleton& second = player.CreateObject("b").AddComponent<Singleton>();
  EXPECT_EQ(Singleton::Instance(), &first);
  player.Destroy(second);
  player.Step();
  // Destroying the loser must leave the field alone; only the end of the registered instance
  // clears it.
  EXPECT_EQ(Singleton::Instance(), &first);
  player.Destroy(first);
  player.Step();
  EXPECT_EQ(Singleton::Instance(), nullptr);
}

// Each player keeps its own fields: an object registers with its own player whichever
// player's state is entered, lookups answer for the entered player, and scopes ended out
// of order leave the others entered.
TEST_F(Lifetimes, EachPlayerHasItsOwnSingleInstancesAndValues) {
  Player other{std::make_unique<FixedStepClock>(0.25)};
  other.scenes().Register(0, "Start", [](Player&) {});
  other.Boot();
  Singleton& mine = player.CreateObject("a").AddComponent<Singleton>();
  Singleton& theirs = other.CreateObject("b").AddComponent<Singleton>();  // while `player` is entered
  (PlayerLocal<struct CountKey, int>()) = 1;
  EXPECT_EQ(Singleton::Instance(), &mine);
  {
    auto outer = std::make_unique<StateScope>(other.state());
    EXPECT_EQ(Singleton::Instance(), &theirs);
    EXPECT_EQ((PlayerLocal<struct CountKey, int>()), 0) << "a value starts empty in each player";
    (PlayerLocal<struct CountKey, int>()) = 2;
    auto inner = std::make_unique<StateScope>(player.state());
    EXPECT_EQ(CurrentState(), &player.state());
    outer.reset();  // out of order
    EXPECT_EQ(CurrentState(), &player.state());
    inner.reset();
  }
  EXPECT_EQ(CurrentState(), &player.state()) << "the fixture's scope is entered again";
  EXPECT_EQ((PlayerLocal<struct CountKey, int>()), 1);
  other.Destroy(theirs);
  other.Step();
  EXPECT_EQ(Singleton::Instance(), &mine) << "the other player's end of its instance clears only its own field";
  std::thread([] { EXPECT_EQ(CurrentState(), nullptr) << "another thread enters no player"; }).join();
}

// A lookup outside any player is a programmer's error: an assertion in debug builds, and an
// empty answer (no instance) in release builds.
TEST(PlayerState, ALookupOutsideAnyPlayerAssertsInDebugAndFindsNothingInRelease) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_EQ(CurrentState(), nullptr);
  EXPECT_DEBUG_DEATH(EXPECT_EQ(Singleton::Instance(), nullptr), "outside any player");
  EXPECT_DEBUG_DEATH((PlayerLocal<struct OutsideKey, int>() = 3), "outside any player");
}

TEST_F(Lifetimes, DelayedAndRepeatedCallsRunOnTimeAndStopWhenCancelledOrDestroyed) {
  Marker& m = player.CreateObject("m").AddComponent<Marker>();
  m.InvokeRepeating(&Marker::Tick, 0.5f, 0.25f);
  m.Invoke(&Marker::Once, 0.75f);
  EXPECT_TRUE(m.IsInvoking(&Marker::Tick));
  player.Step();  // t = 0.25
  EXPECT_EQ(m.calls, 0);
  player.Step();  // 0.5: first tick
  EXPECT_EQ(m.calls, 1);
  player.Step();  // 0.75: tick and once
  // At 0.75 s the second tick and the single call both fall due: 1 + 1 + 100 = 102.
  EXPECT_EQ(m.calls, 102);
  EXPECT_FALSE(m.IsInvoking(&Marker::Once));
  m.CancelInvoke(&Marker::Tick);
  player.Step();
  EXPECT_EQ(m.calls, 102);
  m.InvokeRepeating(&Marker::Tick, 0, 0.25f);
  player.Step();
  const int before = m.calls;
  EXPECT_GT(before, 102);
  Weak<Marker> weak = m;
  // Destroys the component alone, while its repeating call is still active; the two steps after it
  // run with that call's target gone.
  player.Destroy(m);
  player.Step();
  player.Step();
  EXPECT_FALSE(weak);
}

TEST_F(Lifetimes, TheMainThreadDispatcherRunsActionsFromOtherThreadsInOrder) {
  std::vector<int> order;
  auto dispatcher = player.SharedDispatcher();
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) dispatcher->Enqueue([&order, i] { order.push_back(i); });
  });
  // Joining first means that all 100 actions are queued and no other thread is left, so order can
  // be read here without a lock.
  worker.join();
  EXPECT_TRUE(order.empty());  // nothing runs off the frame loop
  player.Step();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
