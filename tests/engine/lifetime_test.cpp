// Weak handles, deferred and delayed destruction, single instances, delayed calls.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/player.h"
#include "engine/core/single_instance.h"

using namespace Terrace;

namespace {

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
  EXPECT_EQ(Singleton::Instance(), &first);
  player.Destroy(first);
  player.Step();
  EXPECT_EQ(Singleton::Instance(), nullptr);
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
  worker.join();
  EXPECT_TRUE(order.empty());  // nothing runs off the frame loop
  player.Step();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
