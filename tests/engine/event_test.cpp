// Events: typed arguments, RAII subscriptions, changes to the subscriber list mid-raise.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"

using namespace Terrace;

TEST(Events, RaisingWithNoSubscriberDoesNothingAndArgumentsReachEveryHandler) {
  Event<int, const std::string&> changed;
  changed.Raise(1, "nobody listens");
  std::vector<std::string> got;
  // The returned token has to be kept in a variable: dropping it would end the subscription before
  // the raise. Handlers run in the order they subscribed, which gives a before b.
  auto a = changed.Subscribe([&](int n, const std::string& s) { got.push_back("a" + std::to_string(n) + s); });
  auto b = changed.Subscribe([&](int n, const std::string& s) { got.push_back("b" + std::to_string(n) + s); });
  changed.Raise(2, "x");
  EXPECT_EQ(got, (std::vector<std::string>{"a2x", "b2x"}));
  EXPECT_EQ(changed.SubscriberCount(), 2u);
}

TEST(Events, ASubscriptionEndsWhenItsTokenIsDestroyedOrCancelled) {
  Event<> e;
  int calls = 0;
  {
    auto s = e.Subscribe([&] { ++calls; });
    e.Raise();
  }
  e.Raise();
  auto s2 = e.Subscribe([&] { ++calls; });
  Subscription moved = std::move(s2);
  // Moving hands the subscription over, so the source token turns inactive and only moved can
  // cancel it.
  EXPECT_FALSE(s2.Active());
  e.Raise();
  moved.Cancel();
  e.Raise();
  // One call comes from the raise inside the block and one through moved; the raises after the
  // block and after Cancel add none.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(e.SubscriberCount(), 0u);
}

TEST(Events, AHandlerMayUnsubscribeItselfOrAnotherWhileTheEventIsRaised) {
  Event<> e;
  std::vector<std::string> calls;
  // Optionals let the handlers name tokens that are assigned later, and let reset() destroy one in
  // the middle of a raise.
  std::optional<Subscription> self, victim, last;
  self = e.Subscribe([&] {
    calls.push_back("self");
    self->Cancel();
  });
  auto killer = e.Subscribe([&] {
    calls.push_back("killer");
    victim.reset();
  });
  victim = e.Subscribe([&] { calls.push_back("victim"); });
  last = e.Subscribe([&] { calls.push_back("last"); });
  e.Raise();
  // victim is removed before its turn and is skipped in this same raise, while last, behind it, is
  // still reached.
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "killer", "last"}));
  calls.clear();
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"killer", "last"}));
}

TEST(Events, AHandlerAddedMidRaiseIsCalledFromTheNextRaiseOn) {
  Event<> e;
  int late = 0;
  std::vector<Subscription> added;
  auto s = e.Subscribe([&] { added.push_back(e.Subscribe([&] { ++late; })); });
  e.Raise();
  EXPECT_EQ(late, 0);
  e.Raise();
  // The second raise calls the handler added by the first and adds another, which has to wait in
  // turn; hence 1 and not 2.
  EXPECT_EQ(late, 1);
}

TEST(Events, ASubscriptionMayOutliveItsEvent) {
  Subscription s;
  {
    Event<> e;
    s = e.Subscribe([] {});
  }
  ASSERT_TRUE(s.Active());
  s.Cancel();  // must not touch the destroyed event (the sanitizer build checks)
  EXPECT_FALSE(s.Active());
}
