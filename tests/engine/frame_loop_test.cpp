// The order of one frame, fixed steps against frame rates, the frame-step cap and time scale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/player.h"

using namespace Terrace;

namespace {

// Where Note writes. It must point at a live vector before any Recorder callback runs;
// HookedPlayer sets it and clears it again.
std::vector<std::string>* journal = nullptr;
void Note(std::string s) { journal->push_back(std::move(s)); }

// Writes a line for each lifecycle moment it is given. The update callbacks are limited to the
// first step or frame, so that the expected list stays short and frame 2 shows only hooks, the
// resumed task and the teardown.
class Recorder : public Component {
 public:
  int fixedSteps = 0;

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override {
    Note("Start");
    StartCoroutine(Waits());
    StartCoroutine(EndOfFrameWait());
    // A delay of 0 does not call at once: the expected order puts DelayedCall later in the same
    // frame, after the Tweens hook and before LateUpdate.
    Invoke(&Recorder::Delayed, 0);
  }
  void FixedUpdate() override {
    ++fixedSteps;
    if (fixedSteps == 1) Note("FixedUpdate");
  }
  void Update() override {
    if (time().frameCount == 1) Note("Update");
  }
  void LateUpdate() override {
    if (time().frameCount == 1) {
      Note("LateUpdate");
      // Queued during LateUpdate and run in the same frame, after the end-of-frame tasks and
      // before the FrameEnd hook.
      player().dispatcher().Enqueue([] { Note("Dispatched"); });
    }
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Delayed() { Note("DelayedCall"); }
  Task Waits() {
    Note("TaskStarted");
    // Start runs the task up to this point immediately; the rest follows in frame 2, after the
    // BeforeTasks hook.
    co_await NextFrame{};
    Note("TaskNextFrame");
  }
  Task EndOfFrameWait() {
    co_await EndOfFrame{};
    Note("EndOfFrame");
  }
};

// Joins the hook lines and the Recorder lines in one list, so their relative order can be
// compared. Members are destroyed in reverse order: the hook tokens go first, then the player, and
// lines last, since both write to it.
struct HookedPlayer {
  std::vector<std::string> lines;
  Player player{std::make_unique<FixedStepClock>(0.02)};
  std::vector<Subscription> hooks;
  HookedPlayer() {
    journal = &lines;
    const std::pair<FramePhase, const char*> phases[] = {
        {FramePhase::FrameStart, "hook:FrameStart"}, {FramePhase::AfterInput, "hook:AfterInput"},
        {FramePhase::PhysicsStep, "hook:PhysicsStep"},
        {FramePhase::AfterFixedStep, "hook:AfterFixedStep"}, {FramePhase::BeforeTasks, "hook:BeforeTasks"},
        {FramePhase::Tweens, "hook:Tweens"}, {FramePhase::Render, "hook:Render"},
        {FramePhase::FrameEnd, "hook:FrameEnd"}};
    // Each token is stored in hooks because a hook ends with its Subscription. The lambda owns a
    // copy of the name but holds this, so a HookedPlayer has to stay where it was built.
    for (auto [phase, name] : phases)
      hooks.push_back(player.AddHook(phase, [this, n = std::string(name)] {
        if (player.time().frameCount <= 2) lines.push_back(n);
      }));
  }
  ~HookedPlayer() { journal = nullptr; }
};

}  // namespace

TEST(FrameLoop, RunsTheMomentsInTheDocumentedOrder) {
  HookedPlayer h;
  GameObject* object = nullptr;
  h.player.scenes().Register(0, "Start", [&](Player& p) {
    object = &p.CreateObject("recorder");
    object->AddComponent<Recorder>();
  });
  h.player.Boot();
  // Boot loads the scene and wakes the component, but Start waits for the first frame.
  EXPECT_EQ(h.lines, (std::vector<std::string>{"Awake", "OnEnable"}));
  h.lines.clear();

  h.player.Step();  // frame 1: exactly one fixed step of 0.02 s
  // Asked for between frames, the destruction is carried out near the end of frame 2, so the
  // waiting task still gets to resume before OnDisable and OnDestroy.
  h.player.Destroy(*object);
  h.player.Step();  // frame 2: the task resumes; destruction at the end
  const std::vector<std::string> expected = {
      "hook:FrameStart", "hook:AfterInput", "Start", "TaskStarted", "hook:PhysicsStep", "FixedUpdate", "hook:AfterFixedStep",
      "Update", "hook:BeforeTasks", "hook:Tweens", "DelayedCall", "LateUpdate", "hook:Render",
      "EndOfFrame", "Dispatched", "hook:FrameEnd",
      // frame 2
      "hook:FrameStart", "hook:AfterInput", "hook:PhysicsStep", "hook:AfterFixedStep", "hook:BeforeTasks",
      "TaskNextFrame",
      "hook:Tweens", "hook:Render", "OnDisable", "OnDestroy", "hook:FrameEnd"};
  EXPECT_EQ(h.lines, expected);
}

namespace {
class FixedCounter : public Component {
 public:
  int steps = 0;
  double lastFixedDelta = 0;

 protected:
  void FixedUpdate() override {
    ++steps;
    // Inside FixedUpdate, deltaTime reads as the fixed step and not as the frame's length; the
    // tests compare it with the configured step.
    lastFixedDelta = time().deltaTime;
  }
};

// The player owns the component, so counter is valid only while player lives.
struct Counted {
  std::unique_ptr<Player> player;
  FixedCounter* counter = nullptr;
};

// Boot has to run in here: the scene callback fills c.counter through a reference to the local c,
// which is gone once the function returns.
Counted MakeCounted(double frameSeconds, float fixedStep = 0.02f) {
  Counted c;
  c.player = std::make_unique<Player>(std::make_unique<FixedStepClock>(frameSeconds));
  c.player->time().fixedDeltaTime = fixedStep;
  c.player->scenes().Register(0, "Start", [&c](Player& p) { c.counter = &p.CreateObject("c").AddComponent<FixedCounter>(); });
  c.player->Boot();
  return c;
}
}  // namespace

TEST(FrameLoop, FixedStepsDependOnSimulatedTimeNotOnFrameRate) {
  struct Case {
    double frameSeconds;
    float fixedStep;
    int expectedSteps;  // over 3 simulated seconds
  };
  const Case cases[] = {
      {1.0 / 30, 0.02f, 150}, {1.0 / 144, 0.02f, 150}, {1.0 / 60, 0.02f, 150}, {0.25, 0.02f, 150},
      {1.0 / 30, 0.008f, 375}, {1.0 / 144, 0.008f, 375},
  };
  // Three seconds hold 3 / 0.02 = 150 steps, or 3 / 0.008 = 375, at whatever frame rate. A frame
  // of 0.25 s covers 12.5 steps of 0.02 s, so the remainder must carry over to the next frame for
  // the total to come out right.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frameSeconds << " fixed " << c.fixedStep);
    auto counted = MakeCounted(c.frameSeconds, c.fixedStep);
    // Rounds to the nearest frame count, because a plain cast could drop a frame when the division
    // lands just below a whole number.
    const int frames = static_cast<int>(std::lround(3.0 / c.frameSeconds));
    for (int i = 0; i < frames; ++i) counted.player->Step();
    EXPECT_EQ(counted.counter->steps, c.expectedSteps);
    EXPECT_FLOAT_EQ(static_cast<float>(counted.counter->lastFixedDelta), c.fixedStep);
    EXPECT_NEAR(counted.player->time().time, 3.0, 1e-6);
  }
}

TEST(FrameLoop, MaximumFrameStepCapsALongFrame) {
  auto counted = MakeCounted(5.0);  // one frame of five seconds
  counted.player->time().maximumDeltaTime = 0.1f;
  counted.player->Step();
  EXPECT_FLOAT_EQ(counted.player->time().deltaTime, 0.1f);
  EXPECT_FLOAT_EQ(counted.player->time().unscaledDeltaTime, 5.0f);
  // The cap applies before fixed steps are counted: 0.1 / 0.02 = 5 steps, where the uncapped 5 s
  // would need 250. Only the unscaled delta keeps the true length.
  EXPECT_EQ(counted.counter->steps, 5);  // 0.1 s of fixed steps, not 250
  EXPECT_NEAR(counted.player->time().time, 0.1, 1e-6);
  EXPECT_EQ(counted.player->time().frameCount, 1);
}

TEST(FrameLoop, TimeScaleZeroStopsScaledTimeAndFixedSteps) {
  auto counted = MakeCounted(0.02);
  counted.player->Step();
  counted.player->time().timeScale = 0;
  for (int i = 0; i < 50; ++i) counted.player->Step();
  EXPECT_EQ(counted.counter->steps, 1);
  EXPECT_NEAR(counted.player->time().time, 0.02, 1e-6);
  // 51 frames of 0.02 s make 1.02 s of unscaled time, while scaled time stops at the 0.02 s of the
  // first frame.
  EXPECT_NEAR(counted.player->time().unscaledTime, 1.02, 1e-6);
  EXPECT_FLOAT_EQ(counted.player->time().deltaTime, 0);
  EXPECT_NEAR(counted.player->time().realtimeSinceStartup, 1.02, 1e-6);
  counted.player->time().timeScale = 0.5f;
  counted.player->Step();
  EXPECT_FLOAT_EQ(counted.player->time().deltaTime, 0.01f);
}

TEST(FrameLoop, TheSameRunIsRepeatableToTheBit) {
  auto run = [] {
    auto counted = MakeCounted(1.0 / 61);
    counted.player->time().timeScale = 0.7f;
    for (int i = 0; i < 500; ++i) counted.player->Step();
    return std::pair{counted.player->time().time, counted.counter->steps};
  };
  // Compares the doubles exactly, on purpose without a tolerance. Neither 1/61 nor 0.7 has an
  // exact binary form, so any change in the order of the arithmetic between two runs could show in
  // the last bits.
  EXPECT_EQ(run(), run());
}
