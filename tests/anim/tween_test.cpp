// Tweens in the frame loop: values over time, delay, time modes, loops, callbacks, kill,
// owners, transform helpers and the text reveal. Frames last 0.125 s (exact in binary),
// so the expected values are exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/transform_tweens.h"
#include "engine/anim/tweens.h"
#include "engine/core/player.h"

using namespace Terrace;

namespace {

// A property holder standing in for a canvas group or an image.
class Panel : public Component {
 public:
  float alpha = 0;
  // Counts writes, so a test can tell a tween that wrote nothing from one that wrote the same
  // value again.
  int sets = 0;
  void SetAlpha(float a) {
    alpha = a;
    ++sets;
  }
};

// Starts a fade when it starts, as a screen would.
class Fader : public Component {
 public:
  // Must be set before the first frame, because Start copies this pointer into the tween's getter
  // and setter.
  Panel* panel = nullptr;
  Tween fade;

 protected:
  void Start() override {
    // The component itself is the owner, while the value written belongs to the panel.
    fade = TweensOf(player()).To<float>(
        *this, [p = panel] { return p->alpha; }, [p = panel](float a) { p->SetAlpha(a); }, 1.0f, 0.5f);
    fade.SetEase(Ease::Linear);
  }
};

// Gives each test a booted player with a fixed 0.125 s frame, the tween service and one panel to
// fade. Time passes only through Step, so a duration of 0.5 s is exactly four frames.
struct TweenFixture : testing::Test {
  Player player{std::make_unique<FixedStepClock>(0.125)};
  Tweens* tweens = nullptr;
  Panel* panel = nullptr;

  // The service is installed after Boot and before any test body runs, so the tests can start
  // tweens at once.
  void SetUp() override {
    player.scenes().Register(0, "Start", [](Player&) {});
    player.Boot();
    tweens = &InstallTweens(player);
    panel = &player.CreateObject("panel").AddComponent<Panel>();
  }
  void TearDown() override { player.Shutdown(); }

  // Copies the panel pointer into the lambdas. The owner is passed separately, so a test can tie
  // the tween's life to something other than the panel it writes to.
  Tween Fade(float to, float seconds, const TweenOwner& owner) {
    Panel* p = panel;
    return tweens->To<float>(owner, [p] { return p->alpha; }, [p](float a) { p->SetAlpha(a); }, to, seconds);
  }
  Tween Fade(float to, float seconds) { return Fade(to, seconds, *panel); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Step();
  }
};

using Tweening = TweenFixture;

TEST_F(Tweening, AFadeWithTheDefaultEaseHitsItsEndValueExactlyAtItsDuration) {
  panel->alpha = 0.2f;
  int completions = 0;
  Tween t = Fade(0.9f, 0.5f).OnComplete([&] { ++completions; });
  EXPECT_EQ(panel->alpha, 0.2f);  // nothing happens until a frame has passed
  const float eased[] = {0.4375f, 0.75f, 0.9375f};  // OutQuad at 1/4, 2/4, 3/4
  for (float k : eased) {
    player.Step();
    // Maps the eased fraction onto the range 0.2 to 0.9; the first frame gives 0.2 + 0.7 * 0.4375
    // = 0.50625.
    EXPECT_NEAR(panel->alpha, 0.2f + 0.7f * k, 1e-6f);
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(completions, 0);
  }
  player.Step();
  // Exact equality here, unlike the tolerance on the way: the end must be the target itself,
  // without rounding from the interpolation.
  EXPECT_EQ(panel->alpha, 0.9f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(t.IsActive());
  panel->alpha = 0.1f;  // a finished tween no longer writes
  Frames(3);
  EXPECT_EQ(panel->alpha, 0.1f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens->ActiveCount(), 0u);
}

TEST_F(Tweening, ATweenStartedDuringAFrameFirstMovesInTheNextFrame) {
  GameObject& o = player.CreateObject("fader");
  Fader& f = o.AddComponent<Fader>();
  // Set before the Step below, in which Start reads it.
  f.panel = panel;
  player.Step();  // Start runs in this frame and starts the fade
  ASSERT_TRUE(f.fade.IsActive());
  EXPECT_EQ(panel->alpha, 0.0f);
  player.Step();
  // One frame of 0.125 s out of 0.5 s, linear. Had the starting frame counted as well, the value
  // would already be 0.5.
  EXPECT_EQ(panel->alpha, 0.25f);
  Frames(3);
  EXPECT_EQ(panel->alpha, 1.0f);
  EXPECT_FALSE(f.fade.IsActive());
}

TEST_F(Tweening, ADelayHoldsTheTweenAndTheStartValueIsReadWhenItEnds) {
  int completions = 0;
  // Two frames of delay and four of fading, so completion falls on the sixth frame.
  Fade(1.0f, 0.5f).SetDelay(0.25f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  player.Step();
  // The write count shows that the delay leaves the property alone, which its value of 0 alone
  // wouldn't prove.
  EXPECT_EQ(panel->sets, 0);
  panel->alpha = 0.5f;  // changed during the delay: the tween starts from here
  player.Step();
  EXPECT_EQ(panel->alpha, 0.5f);
  player.Step();
  // A quarter of the way from 0.5 to 1. A start value read at creation would have given 0.25.
  EXPECT_EQ(panel->alpha, 0.625f);
  Frames(2);
  EXPECT_EQ(completions, 0);
  player.Step();
  EXPECT_EQ(panel->alpha, 1.0f);
  EXPECT_EQ(completions, 1);
}

TEST_F(Tweening, ScaledTweensStopAtTimeScaleZeroAndUnscaledOnesRunOn) {
  float scaled = 0, unscaled = 0;
  // Both tweens write to locals and have no owner to end them, so the test runs them to their end
  // before the locals go.
  Tween s = tweens->To<float>(TweenOwner::Unowned(), [&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 0.5f)
                .SetEase(Ease::Linear);
  Tween u = tweens->To<float>(TweenOwner::Unowned(), [&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.0f, 0.5f)
                .SetEase(Ease::Linear)
                .SetTimeMode(TimeMode::Unscaled);
  player.time().timeScale = 0;
  Frames(4);
  EXPECT_EQ(scaled, 0.0f);
  EXPECT_TRUE(s.IsActive());
  EXPECT_EQ(unscaled, 1.0f);
  EXPECT_FALSE(u.IsActive());
  player.time().timeScale = 0.5f;  // slow motion: half as far per frame
  player.Step();
  // At half speed the frame adds 0.0625 s, an eighth of the 0.5 s duration.
  EXPECT_EQ(scaled, 0.125f);
  player.time().timeScale = 1;
  Frames(3);
  // Three full frames add 0.25 each to the 0.125 from slow motion.
  EXPECT_EQ(scaled, 0.875f);
  // This frame would carry the progress to 1.125; the value must stop at the target.
  player.Step();
  EXPECT_EQ(scaled, 1.0f);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(Tweening, KillStopsWithoutTheCallbackAndKillCompleteFinishesAtOnce) {
  int stopped = 0, completed = 0;
  Tween a = Fade(1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++stopped; });
  Frames(2);
  a.Kill();
  EXPECT_FALSE(a.IsActive());
  // Two of eight frames, linear. Killing neither jumps to the end nor goes back to the start.
  EXPECT_EQ(panel->alpha, 0.25f);  // left where it was
  Frames(10);
  EXPECT_EQ(panel->alpha, 0.25f);
  EXPECT_EQ(stopped, 0);
  a.Kill(KillMode::Complete);  // on an ended tween: nothing
  EXPECT_EQ(stopped, 0);

  Tween b = Fade(0.0f, 1.0f).SetDelay(5).OnComplete([&] { ++completed; });
  // Completing skips the remaining delay and the whole fade: the end value is written and the
  // callback runs inside this call.
  b.Kill(KillMode::Complete);  // still in its delay
  EXPECT_EQ(panel->alpha, 0.0f);
  EXPECT_EQ(completed, 1);
  // A second completion must not run the callback again, since the tween has already ended.
  b.Kill(KillMode::Complete);
  Frames(2);
  EXPECT_EQ(completed, 1);

  // A handle that refers to no tween accepts the same calls and does nothing, so callers needn't
  // check it first.
  Tween empty;
  empty.Kill();
  empty.SetEase(Ease::InBack).OnComplete([] {});
  EXPECT_FALSE(empty.IsActive());
}

TEST_F(Tweening, CallbacksMayKillTweensAndStartNewOnes) {
  float other = 0, chained = 0;
  Tween b = tweens->To<float>(*panel, [&] { return other; }, [&](float v) { other = v; }, 1.0f, 1.0f);
  // Declared outside the callback so the handle can still be queried after it returns.
  Tween chain;
  int completions = 0;
  // The callback captures the handle that this statement is still initialising. That works because
  // completion comes in a later frame, when the handle has been assigned.
  Tween a = Fade(1.0f, 0.25f).OnComplete([&] {
    ++completions;
    a.Kill();  // itself, already ended
    b.Kill();  // another one, later in the list
    chain = tweens->To<float>(*panel, [&] { return chained; }, [&](float v) { chained = v; }, 2.0f, 0.25f)
                .SetEase(Ease::Linear)
                .OnComplete([&] { tweens->KillAll(); });
  });
  Frames(2);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(b.IsActive());
  // Saved after the frame of the kill, because the test doesn't fix whether this tween moved once
  // more in that frame; it only demands that the value then stays put.
  const float otherAtKill = other;
  EXPECT_TRUE(chain.IsActive());
  EXPECT_EQ(chained, 0.0f);  // started in this frame's callback
  player.Step();
  // Half of the way to 2.0, as the chained tween lasts two frames.
  EXPECT_EQ(chained, 1.0f);
  player.Step();
  EXPECT_EQ(chained, 2.0f);
  EXPECT_FALSE(chain.IsActive());
  Frames(3);
  EXPECT_EQ(other, otherAtKill);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens->ActiveCount(), 0u);
}

TEST_F(Tweening, ATweenEndsWithoutItsCallbackWhenAnOwnerIsDestroyed) {
  GameObject& screen = player.CreateObject("screen");
  // This panel serves only as an owner. The fades write to the fixture's panel, which outlives the
  // screen, so its write count can still be read after the destruction.
  Panel& owner = screen.AddComponent<Panel>();
  int completions = 0;
  // Three ways to be tied to the screen: through a component on it, through an owner added later,
  // and through the transform that a helper moves.
  Tween byComponent = Fade(1.0f, 1.0f, owner).OnComplete([&] { ++completions; });
  Tween byExtraOwner = Fade(1.0f, 1.0f, TweenOwner::Unowned()).AddOwner(screen).OnComplete([&] { ++completions; });
  Tween byTransform = LocalMoveTo(screen.transform(), {0, 10, 0}, 1.0f).OnComplete([&] { ++completions; });
  Frames(2);
  const int setsBefore = panel->sets;
  player.Destroy(screen);
  player.Step();  // destroyed at the end of this frame
  EXPECT_FALSE(byComponent.IsActive());
  EXPECT_FALSE(byExtraOwner.IsActive());
  EXPECT_FALSE(byTransform.IsActive());
  const int setsAfter = panel->sets;
  Frames(10);
  EXPECT_EQ(panel->sets, setsAfter);
  // Two fades write to the panel, once each per frame, which gives the allowance of two.
  EXPECT_LE(setsAfter, setsBefore + 2);  // at most the frame before the destruction
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(tweens->ActiveCount(), 0u);
}

TEST_F(Tweening, KillAllOfAnOwnerLeavesOtherTweensRunning) {
  GameObject& a = player.CreateObject("a");
  GameObject& b = player.CreateObject("b");
  Tween ta1 = ScaleTo(a.transform(), 2.0f, 1.0f);
  Tween ta2 = LocalMoveTo(a.transform(), {1, 0, 0}, 1.0f);
  Tween tb = ScaleTo(b.transform(), 3.0f, 1.0f);
  // The result is the number of tweens ended, here the scale and the move on the first object.
  // Completing puts both on their targets at once, without a frame.
  EXPECT_EQ(tweens->KillAll(a, KillMode::Complete), 2u);
  EXPECT_EQ(a.transform().LocalScale(), Vector3(2.0f));
  EXPECT_EQ(a.transform().LocalPosition(), Vector3(1, 0, 0));
  EXPECT_FALSE(ta1.IsActive());
  EXPECT_TRUE(tb.IsActive());
  // Eight frames make up the full second, so the other object's tween still reaches its own end.
  Frames(8);
  EXPECT_EQ(b.transform().LocalScale(), Vector3(3.0f));
}

TEST_F(Tweening, LoopsRestartOrYoyoAndEndlessOnesNeverComplete) {
  struct Case {
    // A negative count means endless.
    int loops;
    LoopType type;
    std::vector<float> values;  // after each frame, 0.25 s per loop, linear 0 -> 1
    bool completes;
  };
  // Each loop takes two frames. At a loop boundary Restart already shows the start value, so 1.0
  // appears only at the very end. Yoyo turns round there instead, so an even count ends at the
  // start value and an odd one at the target.
  const Case cases[] = {
      {3, LoopType::Restart, {0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 1.0f}, true},
      {2, LoopType::Yoyo, {0.5f, 1.0f, 0.5f, 0.0f}, true},
      {3, LoopType::Yoyo, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f}, true},
      {-1, LoopType::Yoyo, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loops);
    float v = 0;
    int completions = 0;
    Tween t = tweens->To<float>(TweenOwner::Unowned(), [&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.25f)
                  .SetEase(Ease::Linear)
                  .SetLoops(c.loops, c.type)
                  .OnComplete([&] { ++completions; });
    for (float want : c.values) {
      player.Step();
      EXPECT_EQ(v, want);
    }
    EXPECT_EQ(t.IsActive(), !c.completes);
    EXPECT_EQ(completions, c.completes ? 1 : 0);
    // Needed for the endless case: its lambdas refer to locals of this round, which are gone
    // before the next one steps the player.
    t.Kill();
  }
}

TEST_F(Tweening, RotateToTakesTheShortWayRound) {
  Transform& wheel = player.CreateObject("wheel").transform();
  // From 350 to 10 the short way is 20 degrees through 0, or 2.5 per frame over eight frames.
  // Interpolating the plain numbers would run 340 degrees backwards.
  wheel.SetLocalEulerAngles({0, 0, 350});
  LocalRotateTo(wheel, {0, 0, 10}, 1.0f).SetEase(Ease::Linear);
  float previousTurn = 0;
  for (int frame = 1; frame <= 8; ++frame) {
    player.Step();
    const float z = wheel.LocalEulerAngles().z;
    const float turned = Math::DeltaAngle(350, z);  // signed degrees from the start
    EXPECT_NEAR(turned, 2.5f * static_cast<float>(frame), 1e-3f) << "frame " << frame << " z " << z;
    // Together with the signed difference this catches any step in the wrong direction.
    EXPECT_GT(turned, previousTurn);
    previousTurn = turned;
    if (frame == 4) {
      EXPECT_NEAR(Math::DeltaAngle(0, z), 0.0f, 1e-3f);  // through 0, not 180
    }
  }
  EXPECT_NEAR(wheel.LocalEulerAngles().z, 10.0f, 1e-3f);
}

TEST_F(Tweening, ALiteralRotationTurnsByTheWholeAngle) {
  Transform& wheel = player.CreateObject("wheel").transform();
  // The end orientation equals the start, so a shortest-way rotation wouldn't move at all. Literal
  // mode turns through 720 degrees in eight frames, 90 in each.
  LocalRotateTo(wheel, {0, 0, 720}, 1.0f, RotateMode::Literal).SetEase(Ease::Linear);
  const float expected[] = {90, 180, 270, 0, 90, 180, 270, 0};  // two full turns
  for (float want : expected) {
    player.Step();
    // Compares on the circle, so an angle read as 359.99 still matches an expected 0.
    EXPECT_NEAR(Math::DeltaAngle(want, wheel.LocalEulerAngles().z), 0.0f, 1e-2f);
  }
}

TEST_F(Tweening, MoveAndScaleWorkInWorldAndLocalSpace) {
  GameObject& parent = player.CreateObject("parent");
  // The offset makes local and world positions differ, so a helper that used the wrong space would
  // miss by 10.
  parent.transform().SetPosition({10, 0, 0});
  GameObject& child = parent.CreateChild("child");
  LocalMoveTo(child.transform(), {2, 0, 0}, 0.25f);
  Frames(2);
  EXPECT_EQ(child.transform().LocalPosition(), Vector3(2, 0, 0));
  EXPECT_NEAR(child.transform().Position().x, 12.0f, 1e-5f);
  MoveTo(child.transform(), {0, 5, 0}, 0.5f).SetEase(Ease::Linear);
  Frames(2);
  // The world move starts at (12, 0, 0), where the local move ended, so half way is (6, 2.5, 0).
  EXPECT_NEAR(child.transform().Position().x, 6.0f, 1e-5f);
  EXPECT_NEAR(child.transform().Position().y, 2.5f, 1e-5f);
  Frames(2);
  EXPECT_NEAR(glm::length(child.transform().Position() - Vector3(0, 5, 0)), 0.0f, 1e-5f);
  // A single number scales the three axes alike.
  ScaleTo(child.transform(), 1.5f, 0.5f);
  Frames(4);
  EXPECT_EQ(child.transform().LocalScale(), Vector3(1.5f));
}

TEST_F(Tweening, TextRevealProgressesAndEndsOnTheTargetText) {
  std::vector<std::string> shown;
  int completions = 0;
  tweens
      ->Text(*panel, [&](const std::string& s) { shown.push_back(s); }, "SAVED!", 0.75f,
             TextReveal{ScrambleSet::Uppercase, "", 99u})
      .SetEase(Ease::Linear)
      .OnComplete([&] { ++completions; });
  // The reveal lasts six frames; the two extra ones show that nothing is written after the end.
  Frames(8);
  ASSERT_EQ(shown.size(), 6u);  // five frames on the way, then the final text
  for (size_t i = 0; i + 1 < shown.size(); ++i) {
    SCOPED_TRACE(shown[i]);
    ASSERT_EQ(shown[i].size(), 6u);
    // Frame i + 1 of six has progress (i + 1) / 6 and so shows i + 1 final letters: the first
    // frame has just the S in place.
    EXPECT_EQ(shown[i].substr(0, i + 1), std::string("SAVED!").substr(0, i + 1));
    for (size_t k = i + 1; k < 6; ++k) EXPECT_TRUE(shown[i][k] >= 'A' && shown[i][k] <= 'Z');
  }
  EXPECT_EQ(shown.back(), "SAVED!");
  EXPECT_EQ(completions, 1);

  // The same seed gives the same frames.
  std::vector<std::string> again;
  tweens->Text(*panel, [&](const std::string& s) { again.push_back(s); }, "SAVED!", 0.75f,
               TextReveal{ScrambleSet::Uppercase, "", 99u})
      .SetEase(Ease::Linear);
  Frames(8);
  // The first reveal has already ended, so only the seed links the two runs. Equal texts mean that
  // the second began its random sequence afresh.
  EXPECT_EQ(again, shown);
}

TEST_F(Tweening, InstallingTwiceKeepsOneServiceAndOneUpdatePerFrame) {
  EXPECT_EQ(&InstallTweens(player), tweens);
  Fade(1.0f, 1.0f).SetEase(Ease::Linear);
  player.Step();
  // A second update in the same frame would have given 0.25.
  EXPECT_EQ(panel->alpha, 0.125f);
}

}  // namespace
