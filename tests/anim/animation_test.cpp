// The Animation component: named clips on a panel (Panel/Child), Play by name, playing
// by frame time with the last pose held at the end, loops, Stop, replacing a clip,
// playing automatically, scaled and unscaled time, and a disabled player.
// Frames last 0.125 s and clip lengths are powers of two, so times are exact.
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "tests/support/test_player.h"

using namespace Terrace;

namespace {

// Child x from `from` to `to` over `length` seconds.
std::shared_ptr<AnimationClip> Slide(float from, float to, float length, bool loop = false) {
  auto clip = std::make_shared<AnimationClip>("slide");
  clip->loop = loop;
  clip->SetCurve("Child", AnimatedProperty::PositionX, AnimationCurve::Linear(0, from, length, to));
  return clip;
}

struct AnimationFixture : testing::Test {
  Testing::TestPlayer tp{0.125};
  GameObject* panel = nullptr;
  Transform* child = nullptr;
  Animation* animation = nullptr;

  void SetUp() override {
    tp->scenes().Register(0, "Start", [](Player&) {});
    tp.Boot();
    panel = &tp->CreateObject("Panel");
    child = &panel->CreateChild("Child").transform();
    animation = &panel->AddComponent<Animation>();
    animation->AddClip(Slide(0, 1, 0.5f), "show");
    animation->AddClip(Slide(1, -1, 0.5f), "hide");
    tp.RunFrames(1);  // started
  }
  float X() const { return child->LocalPosition().x; }
};

TEST_F(AnimationFixture, PlayRunsTheNamedClipByFrameTimeAndHoldsItsLastPose) {
  ASSERT_TRUE(animation->Play("show"));
  EXPECT_TRUE(animation->IsPlaying());
  EXPECT_TRUE(animation->IsPlaying("show"));
  EXPECT_FALSE(animation->IsPlaying("hide"));
  // The frame of Play poses time 0; each later frame adds 0.125 s.
  const float expected[] = {0, 0.25f, 0.5f, 0.75f};
  for (float x : expected) {
    tp.RunFrames(1);
    EXPECT_FLOAT_EQ(X(), x);
    EXPECT_TRUE(animation->IsPlaying("show"));
  }
  tp.RunFrames(1);  // reaches 0.5 s: the end
  EXPECT_FLOAT_EQ(X(), 1);
  EXPECT_FALSE(animation->IsPlaying());
  tp.RunFrames(3);
  EXPECT_FLOAT_EQ(X(), 1) << "the last pose stays";
}

TEST_F(AnimationFixture, UnknownNameIsRefusedAndLeavesThePlayingClip) {
  ASSERT_TRUE(animation->Play("show"));
  tp.RunFrames(2);
  EXPECT_FALSE(animation->Play("spin"));
  EXPECT_TRUE(animation->IsPlaying("show"));
  EXPECT_FLOAT_EQ(animation->Time(), 0.125f);
  EXPECT_EQ(animation->Clip("spin"), nullptr);
  EXPECT_NE(animation->Clip("hide"), nullptr);
}

TEST_F(AnimationFixture, PlayAgainRestartsAndAnotherClipTakesOver) {
  animation->Play("show");
  tp.RunFrames(3);  // 0.25 s in
  animation->Play("show");
  tp.RunFrames(1);
  EXPECT_FLOAT_EQ(X(), 0);
  animation->Play("hide");
  tp.RunFrames(3);  // 0.25 s into hide
  EXPECT_FLOAT_EQ(X(), 0);
  EXPECT_TRUE(animation->IsPlaying("hide"));
  EXPECT_FALSE(animation->IsPlaying("show"));
}

TEST_F(AnimationFixture, StopKeepsThePoseAndALoopPlaysOnUntilStopped) {
  animation->AddClip(Slide(0, 1, 0.5f, true), "pulse");
  animation->Play("pulse");
  tp.RunFrames(7);  // 0.75 s: half way through the second loop
  EXPECT_FLOAT_EQ(X(), 0.5f);
  EXPECT_TRUE(animation->IsPlaying("pulse"));
  animation->Stop();
  EXPECT_FALSE(animation->IsPlaying());
  tp.RunFrames(2);
  EXPECT_FLOAT_EQ(X(), 0.5f);
}

TEST_F(AnimationFixture, ReplacingThePlayingClipStopsIt) {
  animation->Play("show");
  tp.RunFrames(2);
  const float x = X();
  animation->AddClip(Slide(5, 6, 1), "show");
  EXPECT_FALSE(animation->IsPlaying());
  tp.RunFrames(1);
  EXPECT_FLOAT_EQ(X(), x);
  EXPECT_EQ(animation->ClipCount(), 2);
  animation->AddClip(nullptr, "empty");
  EXPECT_EQ(animation->ClipCount(), 2);
  EXPECT_FALSE(animation->Play("empty"));
}

TEST_F(AnimationFixture, DisabledItHoldsItsTimeAndPose) {
  animation->Play("show");
  tp.RunFrames(2);  // 0.125 s
  animation->SetEnabled(false);
  tp.RunFrames(3);
  EXPECT_FLOAT_EQ(X(), 0.25f);
  animation->SetEnabled(true);
  tp.RunFrames(1);
  EXPECT_FLOAT_EQ(X(), 0.5f);
}

TEST_F(AnimationFixture, TimeModeChoosesScaledOrUnscaledTime) {
  struct Case {
    TimeMode mode;
    float x;  // after two frames at time scale 0
  } cases[] = {{TimeMode::Scaled, 0}, {TimeMode::Unscaled, 0.25f}};
  for (const Case& c : cases) {
    tp->time().timeScale = 0;
    animation->timeMode = c.mode;
    animation->Play("show");
    tp.RunFrames(2);
    EXPECT_FLOAT_EQ(X(), c.x) << static_cast<int>(c.mode);
  }
}

TEST(AnimationStart, PlaysTheAutomaticClipWhenItStarts) {
  Testing::TestPlayer tp{0.125};
  tp->scenes().Register(0, "Start", [](Player&) {});
  tp.Boot();
  GameObject& o = tp->CreateObject("Panel");
  Transform& child = o.CreateChild("Child").transform();
  auto& a = o.AddComponent<Animation>();
  a.AddClip(Slide(2, 4, 1), "intro");
  a.playAutomatically = "intro";
  tp.RunFrames(2);
  EXPECT_TRUE(a.IsPlaying("intro"));
  EXPECT_FLOAT_EQ(child.LocalPosition().x, 2.25f);

  auto& none = tp->CreateObject("Other").AddComponent<Animation>();
  none.AddClip(Slide(0, 1, 1), "intro");
  tp.RunFrames(1);
  EXPECT_FALSE(none.IsPlaying());
}

}  // namespace
