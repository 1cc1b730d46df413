// Coroutine tasks: waits on frames, scaled and unscaled seconds, conditions and
// operations; tasks end with their component or its object, and never continue after.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/player.h"

using namespace Terrace;

namespace {

// An operation that the test completes by hand. Finish stores the value before MarkDone, so a task
// that sees the operation as done reads the final value.
class ManualOperation : public AsyncOperation {
 public:
  void Finish(int v) {
    value = v;
    MarkDone();
  }
  int value = 0;
};

// A component whose task is given by the test. A coroutine lambda reads its captures
// through the closure, so the closures are kept alive for as long as the host lives.
class Host : public Component {
 public:
  std::vector<std::string> marks;
  TaskId Run(std::function<Task(Host&)> body) {
    // Each closure has its own heap block, so growth of the vector moves pointers and not the
    // closures that suspended coroutines still read.
    bodies_.push_back(std::make_unique<std::function<Task(Host&)>>(std::move(body)));
    return StartCoroutine((*bodies_.back())(*this));
  }

 private:
  std::vector<std::unique_ptr<std::function<Task(Host&)>>> bodies_;
};

struct Fixture : testing::Test {
  // Each step lasts 0.1 s, so a wait of 0.3 s equals three steps.
  Player player{std::make_unique<FixedStepClock>(0.1)};
  Host* host = nullptr;
  GameObject* object = nullptr;
  void SetUp() override {
    // The builder fills both pointers while the scene is built. The player owns the objects, so
    // host must not be used once it has been destroyed.
    player.scenes().Register(0, "Start", [this](Player& p) {
      object = &p.CreateObject("host");
      host = &object->AddComponent<Host>();
    });
    player.Boot();
    player.Step();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) player.Step();
  }
};

using Tasks = Fixture;

TEST_F(Tasks, ScaledWaitsStopAtTimeScaleZeroButUnscaledOnesGoOn) {
  host->Run([](Host& h) -> Task {
    co_await WaitForSeconds{0.5f};
    h.marks.push_back("scaled");
  });
  host->Run([](Host& h) -> Task {
    co_await WaitForSecondsRealtime{0.5f};
    h.marks.push_back("unscaled");
  });
  player.time().timeScale = 0;
  // Twenty steps are 2 s of unscaled time, well past 0.5 s, while scaled time stands still.
  Steps(20);
  EXPECT_EQ(host->marks, std::vector<std::string>{"unscaled"});
  player.time().timeScale = 1;
  // Four steps bring scaled time to 0.4 s, still short of 0.5 s. The next two reach 0.6 s, so the
  // test does not depend on rounding at exactly 0.5.
  Steps(4);
  EXPECT_EQ(host->marks, std::vector<std::string>{"unscaled"});
  Steps(2);
  EXPECT_EQ(host->marks, (std::vector<std::string>{"unscaled", "scaled"}));
}

TEST_F(Tasks, WaitForSecondsResumesOnTheFrameTheTimeIsReached) {
  int resumedAtFrame = -1;
  const int startFrame = player.time().frameCount;
  host->Run([&](Host& h) -> Task {
    co_await WaitForSeconds{0.3f};
    resumedAtFrame = h.time().frameCount;
  });
  Steps(10);
  EXPECT_EQ(resumedAtFrame - startFrame, 3);
}

TEST_F(Tasks, ATaskWhoseComponentIsDestroyedNeverContinues) {
  auto op = std::make_shared<ManualOperation>();
  bool continued = false;
  host->Run([&](Host&) -> Task {
    co_await op;
    continued = true;
  });
  bool waitedFrames = false;
  host->Run([&](Host&) -> Task {
    co_await NextFrame{};
    co_await NextFrame{};
    waitedFrames = true;
  });
  player.Destroy(*host);
  player.Step();
  // Finished after the component is gone: a task still tied to the operation would resume here and
  // set the flag.
  op->Finish(1);
  Steps(5);
  EXPECT_FALSE(continued);
  EXPECT_FALSE(waitedFrames);
  EXPECT_EQ(player.tasks().RunningCount(), 0u);
}

TEST_F(Tasks, DeactivatingTheObjectEndsItsTasksButDisablingTheComponentDoesNot) {
  int ticks = 0;
  host->Run([&](Host&) -> Task {
    for (;;) {
      co_await NextFrame{};
      ++ticks;
    }
  });
  Steps(3);
  EXPECT_EQ(ticks, 3);
  host->SetEnabled(false);
  Steps(3);
  EXPECT_EQ(ticks, 6);
  object->SetActive(false);
  Steps(3);
  // Activating the object again shows that the task has ended and is not merely paused, since
  // ticks stays at 6.
  object->SetActive(true);
  Steps(3);
  EXPECT_EQ(ticks, 6);
}

TEST_F(Tasks, StopAllCoroutinesEndsPendingTasksAndStopCoroutineEndsOne) {
  int a = 0, b = 0;
  auto loop = [](int& counter) {
    // Capturing a reference parameter by reference binds to the caller's variable, so the closure
    // stays valid after loop has returned.
    return [&counter](Host&) -> Task {
      for (;;) {
        co_await NextFrame{};
        ++counter;
      }
    };
  };
  const TaskId first = host->Run(loop(a));
  host->Run(loop(b));
  Steps(2);
  host->StopCoroutine(first);
  Steps(2);
  // Both counters reach 2 in the first two steps. The first task then stops, so a stays at 2 while
  // b goes on to 4.
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 4);
  host->StopAllCoroutines();
  Steps(2);
  EXPECT_EQ(b, 4);
}

TEST_F(Tasks, OperationsConditionsAndChildTasksResumeTheirCallers) {
  auto op = std::make_shared<ManualOperation>();
  bool flag = false;
  std::vector<int> seen;
  host->Run([&](Host&) -> Task {
    // Awaiting the operation gives back the operation, from which the result is read.
    auto done = co_await op;
    seen.push_back(done->value);
    co_await WaitUntil{[&] { return flag; }};
    seen.push_back(2);
    // The child's closure is a local of the waiting task, so it stays alive while the child is
    // suspended.
    auto child = [&]() -> Task {
      co_await NextFrame{};
      seen.push_back(3);
    };
    co_await child();
    seen.push_back(4);
  });
  Steps(3);
  EXPECT_TRUE(seen.empty());
  op->Finish(7);
  player.Step();
  EXPECT_EQ(seen, std::vector<int>{7});
  flag = true;
  Steps(3);
  EXPECT_EQ(seen, (std::vector<int>{7, 2, 3, 4}));
}

TEST_F(Tasks, AnAlreadyFinishedOperationDoesNotSuspend) {
  auto op = std::make_shared<ManualOperation>();
  op->Finish(5);
  int value = 0;
  host->Run([&](Host&) -> Task {
    value = (co_await op)->value;
  });
  // No step was made since Run, so the task must have run to its end inside StartCoroutine.
  EXPECT_EQ(value, 5);
}

}  // namespace
