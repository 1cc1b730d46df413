// The Animator on a small rig (Keeper/Hips/Spine): clips driving child transforms, the
// state machine's transitions on parameters and exit times, Play with a normalised time,
// the state info, animation events (once per pass, skipped frames, loops), cross-fades,
// layers, swapping controllers at run time and where the pass sits in the frame.
// Frames last 0.125 s and clip lengths are powers of two, so times are exact.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "tests/support/test_player.h"

using namespace Terrace;

namespace {

using Clip = std::shared_ptr<AnimationClip>;

Clip MakeClip(std::string name, float length, bool loop = false) {
  // The name was taken by value, so moving it hands its buffer to the clip without a second copy.
  // The caller's own string is untouched unless it was moved in as well, as SpineX does.
  auto clip = std::make_shared<AnimationClip>(std::move(name));
  // The length is set outright and not left to the curves, so a clip with no curve yet, or with
  // curves on only some channels, still has a definite duration for normalised times and exit
  // times.
  clip->SetLength(length);
  clip->loop = loop;
  return clip;
}

// Spine x from `from` to `to` over the clip's length.
Clip SpineX(std::string name, float from, float to, float length, bool loop = false) {
  Clip clip = MakeClip(std::move(name), length, loop);
  // The last key sits exactly at the clip's length, so x is from + (to - from) * normalised time.
  // A clip from 0 to 2 over 1 s at 0.625 therefore gives 1.25, and the same fraction holds for any
  // length.
  clip->SetCurve("Hips/Spine", AnimatedProperty::PositionX, AnimationCurve::Linear(0, from, length, to));
  return clip;
}

// Measures the rotation between q and the Euler angles as one angle in degrees, so a single
// tolerance covers the whole rotation and no quaternion components are compared.
float AngleTo(const Quaternion& q, const Vector3& euler) { return Math::Angle(q, Math::Euler(euler)); }

// Boots a player with an empty scene and builds the rig with an Animator but no controller. Each
// test sets its own controller, or does without one. The raw pointers are filled in SetUp and
// refer to objects created through tp, so they must not be used once those objects or tp are gone.
struct AnimatorFixture : testing::Test {
  Testing::TestPlayer tp{0.125};
  GameObject* keeper = nullptr;
  Transform* hips = nullptr;
  Transform* spine = nullptr;
  Animator* animator = nullptr;

  void SetUp() override {
    tp->scenes().Register(0, "Start", [](Player&) {});
    tp.Boot();
    keeper = &tp->CreateObject("Keeper");
    hips = &keeper->CreateChild("Hips").transform();
    spine = &hips->gameObject().CreateChild("Spine").transform();
    // The rest position is away from zero on purpose of comparison: an x of 0.3 means nothing
    // drives the spine, while 0 means a curve wrote it. Many expectations below depend on 0.3 and
    // 0.5, so changing them here means changing those too.
    spine->SetLocalPosition({0.3f, 0.5f, 0});
    animator = &keeper->AddComponent<Animator>();
  }

  // During a cross-fade this is still the state being left; the one being entered is read through
  // GetNextAnimatorStateInfo. A layer that does not exist gives an empty name.
  std::string State(int layer = 0) const { return animator->GetCurrentAnimatorStateInfo(layer).name; }
  // Not wrapped or clamped: 5 s in a 2 s clip reads 2.5, whether the clip loops or holds its end.
  float Normalized(int layer = 0) const { return animator->GetCurrentAnimatorStateInfo(layer).normalizedTime; }
};

// ---- clips on the rig ----------------------------------------------------------------------

TEST_F(AnimatorFixture, ClipDrivesChildTransformAsItsCurvesSay) {
  Clip reach = MakeClip("reach", 1);
  reach->SetCurve("Hips/Spine", AnimatedProperty::PositionX, AnimationCurve::Linear(0, 0, 1, 2));
  reach->SetCurve("Hips/Spine", AnimatedProperty::EulerY, AnimationCurve::Linear(0, 0, 1, 90));
  reach->SetCurve("Hips", AnimatedProperty::ScaleY, AnimationCurve::Linear(0, 1, 1, 3));
  Clip loop = MakeClip("loop", 1, true);
  // Copies the curves of reach, so the two clips differ only in the loop flag and any difference
  // past 1 s comes from looping alone.
  for (const auto& c : reach->Curves()) loop->SetCurve(c.path, c.property, c.curve);

  auto controller = std::make_shared<AnimatorController>("rig");
  controller->AddState("reach", reach);
  controller->AddState("loop", loop);
  animator->SetController(controller);

  struct Case {
    const char* state;
    float time;       // seconds
    float x, angle, scaleY;
  };
  // Past 1 s the two clips part. At 1.5 s reach stays on its last keys (2, 90, 3), while loop at
  // 1.25 s wraps to 0.25 s and gives x = 2 * 0.25 = 0.5, an angle of 22.5 and a scale of 1 + 2 *
  // 0.25 = 1.5.
  const Case cases[] = {
      {"reach", 0, 0, 0, 1},         {"reach", 0.25f, 0.5f, 22.5f, 1.5f}, {"reach", 0.5f, 1, 45, 2},
      {"reach", 1, 2, 90, 3},        {"reach", 1.5f, 2, 90, 3},  // holds the last pose
      {"loop", 1.25f, 0.5f, 22.5f, 1.5f}, {"loop", 2.5f, 1, 45, 2},
  };
  for (const Case& c : cases) {
    animator->Play(c.state, 0, c.time);  // both clips last 1 s
    // Play only changes the state and its time. A pass of zero seconds writes the pose for exactly
    // that time without moving on.
    animator->Advance(0);
    EXPECT_NEAR(spine->LocalPosition().x, c.x, 1e-5f) << c.state << " at " << c.time;
    EXPECT_FLOAT_EQ(spine->LocalPosition().y, 0.5f) << "a channel no curve drives keeps its value";
    EXPECT_LT(AngleTo(spine->LocalRotation(), {0, c.angle, 0}), 0.01f) << c.state << " at " << c.time;
    EXPECT_NEAR(hips->LocalScale().y, c.scaleY, 1e-5f);
    EXPECT_FLOAT_EQ(hips->LocalScale().x, 1.0f);

    // The clip sampled on its own poses the rig the same way.
    spine->SetLocalPosition({0.3f, 0.5f, 0});
    (std::string(c.state) == "loop" ? loop : reach)->SampleAnimation(keeper->transform(), c.time);
    // The spine was put back to x = 0.3 just before, and no row expects 0.3, so a match shows that
    // SampleAnimation wrote the value and that it is not left over from the animator's pass.
    EXPECT_NEAR(spine->LocalPosition().x, c.x, 1e-5f) << "SampleAnimation " << c.state << " at " << c.time;
  }
}

TEST_F(AnimatorFixture, QuaternionCurvesAndMissingPaths) {
  Clip turn = MakeClip("turn", 1);
  const Quaternion q = Math::Euler(0, 0, 60);
  // The four components are separate curves and only together form a rotation, so all of them are
  // keyed from the same quaternion.
  turn->SetCurve("Hips", AnimatedProperty::RotationX, AnimationCurve::Constant(0, 1, q.x));
  turn->SetCurve("Hips", AnimatedProperty::RotationY, AnimationCurve::Constant(0, 1, q.y));
  turn->SetCurve("Hips", AnimatedProperty::RotationZ, AnimationCurve::Constant(0, 1, q.z));
  turn->SetCurve("Hips", AnimatedProperty::RotationW, AnimationCurve::Constant(0, 1, q.w));
  // No such child exists under Hips. The curve must be skipped without disturbing the valid Hips
  // curves of the same clip, which the angle check below confirms.
  turn->SetCurve("Hips/Nowhere", AnimatedProperty::PositionX, AnimationCurve::Constant(0, 1, 5));
  auto controller = std::make_shared<AnimatorController>("turn");
  controller->AddState("turn", turn);
  animator->SetController(controller);
  animator->Advance(0.5f);
  // A second pass meets the missing path again, so the count of one below shows that the message
  // is not repeated with every pass.
  animator->Advance(0.5f);
  EXPECT_LT(Math::Angle(hips->LocalRotation(), q), 0.01f);
  EXPECT_EQ(tp.log().Count("Animator on 'Keeper': no object at path 'Hips/Nowhere'"), 1u);
}

// ---- the state machine ---------------------------------------------------------------------

struct KeeperMachine : AnimatorFixture {
  // Kept as a member so that tests can go on editing it after SetUp has handed it to the animator.
  // They add a parameter, a transition and a layer that way, and the animator works with them
  // without another SetController.
  std::shared_ptr<AnimatorController> controller = std::make_shared<AnimatorController>("keeper");

  void SetUp() override {
    // An override does not run the base version by itself. Without this call animator would still
    // be null when the controller is set at the end.
    AnimatorFixture::SetUp();
    controller->AddInteger("move");
    controller->AddFloat("distance");
    // Starts true because idle leaves for fall as soon as grounded is false; with a false default
    // the first pass would already leave idle. The other defaults, 0 and an unset trigger, meet
    // none of idle's conditions either.
    controller->AddBool("grounded", true);
    controller->AddTrigger("jump");
    // The references returned here are used after further AddState calls, so the controller has to
    // keep its states at stable addresses. The first state added is also the layer's default.
    AnimatorState& idle = controller->AddState("idle", SpineX("idle", 0, 0, 1, true));
    AnimatorState& left = controller->AddState("move left", SpineX("left", 0, -1, 1, true));
    AnimatorState& right = controller->AddState("move right", SpineX("right", 0, 1, 1, true));
    AnimatorState& save = controller->AddState("save", SpineX("save", 0, 2, 1));
    // A state without a clip drives nothing and counts as 1 s long, so it can still take part in
    // transitions.
    AnimatorState& fall = controller->AddState("fall", nullptr);
    AnimatorState& jump = controller->AddState("jump", SpineX("jump", 0, 1, 1));
    // The integer is compared with fractional thresholds: -1 is below -0.5 and 1 is above 0.5,
    // while 0 meets neither and stays in idle. Duration(0) makes the switch complete within the
    // pass that takes it.
    idle.AddTransition("move left").When("move", ConditionMode::Less, -0.5f).Duration(0);
    idle.AddTransition("move right").When("move", ConditionMode::Greater, 0.5f).Duration(0);
    left.AddTransition("idle").When("move", ConditionMode::Equals, 0).Duration(0);
    // The two ways back differ: left waits for exactly 0, right leaves on anything but 1. There is
    // no direct link between them, so going from -1 straight to 1 stays in "move left".
    right.AddTransition("idle").When("move", ConditionMode::NotEqual, 1).Duration(0);
    idle.AddTransition("save").When("distance", ConditionMode::Greater, 0.5f).Duration(0);
    // Has an exit time and no condition, so clearing the parameter that led into save does not end
    // it early; only reaching the end of the 1 s clip does.
    save.AddTransition("idle").ExitTime(1).Duration(0);
    idle.AddTransition("fall").When("grounded", ConditionMode::IfNot).Duration(0);
    fall.AddTransition("idle").When("grounded", ConditionMode::If).Duration(0);
    // Can be taken from any state. NoSelfTransition keeps a trigger set during the jump from
    // restarting it, and taking the transition uses the trigger up.
    controller->AddAnyStateTransition("jump").When("jump", ConditionMode::If).Duration(0).NoSelfTransition();
    jump.AddTransition("idle").ExitTime(1).Duration(0);
    animator->SetController(controller);
  }
};

TEST_F(KeeperMachine, ParametersDriveTransitions) {
  EXPECT_EQ(State(), "idle") << "the default state before the first pass";
  struct Step {
    std::function<void(Animator&)> change;
    const char* expected;
  };
  // The steps build on each other, so their order matters. Distance goes back to 0 while save is
  // still playing; were it still 0.75 when save ends, idle would meet its condition again on the
  // following pass and return to save. The steps that call Advance(1) carry save and jump past
  // their exit time before the loop's own pass.
  const std::vector<Step> steps = {
      {[](Animator& a) { a.SetInteger("move", -1); }, "move left"},
      {[](Animator& a) { a.SetInteger("move", 1); }, "move left"},  // no way from left to right
      {[](Animator& a) { a.SetInteger("move", 0); }, "idle"},
      {[](Animator& a) { a.SetInteger("move", 1); }, "move right"},
      {[](Animator& a) { a.SetInteger("move", 0); }, "idle"},
      {[](Animator& a) { a.SetFloat("distance", 0.5f); }, "idle"},  // not greater
      {[](Animator& a) { a.SetFloat("distance", 0.75f); }, "save"},
      {[](Animator& a) { a.SetFloat("distance", 0); }, "save"},  // leaves only at its exit time
      {[](Animator& a) { a.Advance(1); }, "idle"},
      {[](Animator& a) { a.SetBool("grounded", false); }, "fall"},
      {[](Animator& a) { a.SetBool("grounded", true); }, "idle"},
      {[](Animator& a) { a.SetTrigger("jump"); }, "jump"},
      {[](Animator& a) { a.Advance(1); }, "idle"},  // the trigger was used up: no second jump
      {[](Animator& a) { a.Advance(0.25f); }, "idle"},
      {[](Animator& a) { a.SetTrigger("jump"); a.ResetTrigger("jump"); }, "idle"},
  };
  int i = 0;
  for (const Step& s : steps) {
    s.change(*animator);
    // One pass per step is enough because the transitions in this machine have zero duration, so
    // the new state is current as soon as the pass returns.
    animator->Advance(0.125f);
    EXPECT_EQ(State(), s.expected) << "step " << i;
    ++i;
  }
  EXPECT_EQ(animator->GetInteger("move"), 0);
  EXPECT_FALSE(animator->IsInTransition(0));
}

TEST_F(KeeperMachine, UnknownParametersAndStatesWarnOnceAndChangeNothing) {
  animator->SetFloat("speed", 1);
  animator->SetFloat("speed", 2);
  // The value is refused and not converted, so move keeps its 0. Each problem is logged once per
  // parameter, although speed is set twice.
  animator->SetFloat("move", 1);  // an integer parameter
  EXPECT_EQ(animator->GetInteger("move"), 0);
  EXPECT_EQ(tp.log().Count("Animator on 'Keeper': parameter 'speed' does not exist"), 1u);
  EXPECT_EQ(tp.log().Count("Animator on 'Keeper': parameter 'move' is not a float"), 1u);
  animator->Play("dive");
  EXPECT_TRUE(tp.log().Contains("Animator on 'Keeper': no state 'dive'"));
  // A Play that finds no state leaves the current one running.
  EXPECT_EQ(State(), "idle");
}

TEST_F(KeeperMachine, ExitTimeBelowOneOnALoopIsMetOncePerLoop) {
  controller->AddBool("go");
  AnimatorState& idle = *controller->FindState("idle");
  // Inserted empty and then filled in through front(). With the default parameters none of idle's
  // other conditions is met, so this is the only transition that can fire here.
  idle.transitions.push_front(AnimatorTransition{});
  idle.transitions.front().destination = "save";
  idle.transitions.front().ExitTime(0.5f).When("go", ConditionMode::If).Duration(0);

  animator->Advance(0.25f);
  animator->Advance(0.25f);  // passes 0.5 while "go" is clear
  animator->Advance(0.25f);
  animator->SetBool("go", true);
  const float expectedTimes[] = {1.0f, 1.25f};
  for (float t : expectedTimes) {
    // The flag is set at 0.75, when this loop's exit point is already behind. These passes reach
    // 1.0 and 1.25 without crossing another; the pass after them reaches 1.5, which is 0.5 of the
    // second loop, and only then is the transition taken.
    animator->Advance(0.25f);
    EXPECT_EQ(State(), "idle") << "waits for the next loop's 0.5";
    EXPECT_FLOAT_EQ(Normalized(), t);
  }
  animator->Advance(0.25f);
  EXPECT_EQ(State(), "save");
  EXPECT_FLOAT_EQ(Normalized(), 0) << "the destination starts at its offset";
}

TEST_F(KeeperMachine, ExitTimeEndsANonLoopingState) {
  animator->Play("save", 0, 0);
  for (int i = 1; i <= 3; ++i) {
    animator->Advance(0.25f);
    EXPECT_EQ(State(), "save");
    EXPECT_FLOAT_EQ(Normalized(), 0.25f * static_cast<float>(i));
  }
  // Brings the time to exactly 1.0. The exit time counts as met when it is reached, not only when
  // it is passed.
  animator->Advance(0.25f);
  EXPECT_EQ(State(), "idle");
}

TEST_F(KeeperMachine, PlayWithNormalizedTime) {
  animator->Play("save", 0, 0.625f);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("save")) << "the state info changes at once";
  EXPECT_FLOAT_EQ(Normalized(), 0.625f);
  EXPECT_FLOAT_EQ(spine->LocalPosition().x, 0.3f) << "the pose follows at the next pass";
  animator->Advance(0);
  // The save clip runs from 0 to 2, so 0.625 of it is 1.25.
  EXPECT_FLOAT_EQ(spine->LocalPosition().x, 1.25f);
  animator->Advance(0.125f);
  EXPECT_FLOAT_EQ(Normalized(), 0.75f);

  // Without a time, Play on the current state does nothing, so calling it every frame does not
  // hold a clip at its start. Callers that want a restart have to give a time, as the next Play
  // does.
  animator->Play("save");  // already playing: keeps its time
  EXPECT_FLOAT_EQ(Normalized(), 0.75f);
  // Layer -1 leaves the choice of layer to the search by name, and the explicit time moves even a
  // state that is already playing.
  animator->Play("save", -1, 0.25f);
  EXPECT_FLOAT_EQ(Normalized(), 0.25f);
  animator->Play("idle");
  EXPECT_EQ(State(), "idle");
  EXPECT_FLOAT_EQ(Normalized(), 0);
  animator->Play("save", 0, 1.5f);  // past its exit time: leaves at the next pass
  EXPECT_EQ(State(), "save");
  // Exit times are checked in a pass of zero seconds as well: the time is already 1.5, so save is
  // left without any time going by.
  animator->Advance(0);
  EXPECT_EQ(State(), "idle");
}

TEST_F(KeeperMachine, PlayFindsTheLayerThatHasTheState) {
  controller->AddLayer("Arms", 0.5f);
  // The last argument is the layer. As the first state of layer 1, rest becomes that layer's
  // default.
  controller->AddState("rest", nullptr, 1);
  controller->AddState("wave", SpineX("wave", 0, 0, 1), 1);
  EXPECT_EQ(State(1), "rest") << "a layer added after the controller was set starts at its default";
  // Only layer 1 has a "wave", so the search ends there and layer 0 keeps idle.
  animator->Play("wave");
  EXPECT_EQ(State(1), "wave");
  EXPECT_EQ(State(0), "idle");
  // A given layer is taken literally. Layer 0 has an idle, but the call does not fall back to it
  // and layer 1 stays in wave.
  animator->Play("idle", 1);
  EXPECT_TRUE(tp.log().Contains("Animator on 'Keeper': no state 'idle' in layer 1"));
  EXPECT_EQ(State(1), "wave");
}

TEST_F(AnimatorFixture, StateInfoReportsNameTimeLengthAndSpeed) {
  auto controller = std::make_shared<AnimatorController>("info");
  controller->AddFloat("rate", 0.5f);
  controller->AddState("loop", SpineX("loop", 0, 1, 2, true));
  controller->AddState("hold", SpineX("hold", 0, 1, 2));
  controller->AddState("fast", SpineX("fast", 0, 1, 2)).speed = 2;
  AnimatorState& scaled = controller->AddState("scaled", SpineX("scaled", 0, 1, 2));
  scaled.speed = 2;
  // The parameter multiplies the state's own speed: 2 * 0.5 = 1, so the 2 s clip still lasts 2 s.
  // The state info reports the two factors separately.
  scaled.speedParameter = "rate";
  controller->AddState("empty", nullptr);
  animator->SetController(controller);

  struct Case {
    const char* state;
    float animatorSpeed;
    float seconds;  // advanced in 0.25 s passes
    float normalized, length, speed, multiplier;
    bool loop;
  };
  // Normalised time is the time played divided by the length at the state's speed. "fast" plays 2
  // s at speed 2, so it lasts 1 s and 0.5 s is half of it. The animator's own speed slows the
  // clock but leaves the reported length alone: 1 s at 0.5 plays 0.5 s of 2 s, which is 0.25.
  const Case cases[] = {
      {"loop", 1, 5, 2.5f, 2, 1, 1, true},      // grows past 1 while looping
      {"hold", 1, 5, 2.5f, 2, 1, 1, false},     // ... and while holding the end
      {"fast", 1, 0.5f, 0.5f, 1, 2, 1, false},  // length at the state's speed
      {"scaled", 1, 1, 0.5f, 2, 2, 0.5f, false},
      {"empty", 1, 0.5f, 0.5f, 1, 1, 1, false},  // a state without a clip lasts 1 s
      {"loop", 0.5f, 1, 0.25f, 2, 1, 1, true},   // the animator's own speed
  };
  for (const Case& c : cases) {
    animator->speed = c.animatorSpeed;
    animator->Play(c.state, 0, 0);
    // Multiples of 0.25 are exact in a float, so the number of passes is exact too: 5 s takes 20
    // passes and no rounding adds another.
    for (float t = 0; t < c.seconds; t += 0.25f) animator->Advance(0.25f);
    const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName(c.state));
    EXPECT_FALSE(info.IsName("idle"));
    EXPECT_FLOAT_EQ(info.normalizedTime, c.normalized) << c.state;
    EXPECT_FLOAT_EQ(info.length, c.length) << c.state;
    EXPECT_FLOAT_EQ(info.speed, c.speed) << c.state;
    EXPECT_FLOAT_EQ(info.speedMultiplier, c.multiplier) << c.state;
    EXPECT_EQ(info.loop, c.loop) << c.state;
  }
  EXPECT_FLOAT_EQ(spine->LocalPosition().x, 0.25f) << "loop at 0.5 s of 2 s";
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(3).name, "") << "no such layer";
}

TEST_F(AnimatorFixture, NoControllerMeansNoStateAndNoPose) {
  // Even the empty name does not match, so an info without a state cannot be mistaken for a state
  // that happens to have no name.
  EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(0).IsName(""));
  EXPECT_EQ(animator->LayerCount(), 0);
  animator->Advance(0.5f);
  animator->Play("idle");
  EXPECT_TRUE(tp.log().Contains("Animator on 'Keeper': no controller to play 'idle'"));
  EXPECT_FLOAT_EQ(spine->LocalPosition().x, 0.3f);
}

// ---- animation events ----------------------------------------------------------------------

TEST_F(AnimatorFixture, EventsFireOncePerPassIncludingSkippedFramesAndEachLoop) {
  struct Case {
    const char* what;
    bool loop;
    float eventTime;
    std::vector<float> passes;  // seconds per pass
    int expected;
  };
  auto repeat = [](float step, int n) { return std::vector<float>(static_cast<size_t>(n), step); };
  // An event on the border between two passes belongs to just one of them, so {0.5, 0.25} delivers
  // it once. Looping passes count each crossing: 12 passes of 0.25 s cover 3 s and cross 0.5, 1.5
  // and 2.5. An event at 0 fires on entering and at each wrap, so 2 s give three: at 0, 1 and 2.
  const std::vector<Case> cases = {
      {"small steps", false, 0.5f, repeat(0.125f, 8), 1},
      {"one frame skips over it", false, 0.5f, {0.875f}, 1},
      {"a frame lands on it, the next leaves it", false, 0.5f, {0.5f, 0.25f}, 1},
      {"holding the end", false, 0.5f, repeat(0.25f, 20), 1},
      {"at the end of the clip", false, 1.0f, repeat(0.25f, 8), 1},
      {"at the start, on entering", false, 0.0f, repeat(0.25f, 3), 1},
      {"every loop", true, 0.5f, repeat(0.25f, 12), 3},
      {"two loops in one frame", true, 0.5f, {2.0f}, 2},
      {"landing on it each loop", true, 0.5f, repeat(0.5f, 4), 2},
      {"at the start of each loop", true, 0.0f, repeat(0.25f, 8), 3},
      {"a zero pass delivers nothing twice", false, 0.5f, {0.5f, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    Clip clip = SpineX("clip", 0, 1, 1, c.loop);
    // After the time and the name come the float, integer and string parameters, which the handler
    // must receive unchanged.
    clip->AddEvent(AnimationEvent{c.eventTime, "hit", 0.25f, 7, "left"});
    auto controller = std::make_shared<AnimatorController>("events");
    controller->AddState("clip", clip);
    animator->SetController(controller);
    // Both the old and the new controller have a state named "clip", and a swap carries the
    // normalised time over by name. The explicit 0 puts every case back at the start.
    animator->Play("clip", 0, 0);
    std::vector<AnimationEvent> received;
    // Declared after received, so it is destroyed first; the handler holds a reference to that
    // vector.
    Subscription s = animator->OnEvent("hit", [&](const AnimationEvent& e) { received.push_back(e); });
    for (float dt : c.passes) animator->Advance(dt);
    EXPECT_EQ(static_cast<int>(received.size()), c.expected) << c.what;
    if (!received.empty()) {
      EXPECT_FLOAT_EQ(received[0].floatParameter, 0.25f);
      EXPECT_EQ(received[0].intParameter, 7);
      EXPECT_EQ(received[0].stringParameter, "left");
    }
  }
}

TEST_F(AnimatorFixture, EventsPlayBackwardsWithNegativeSpeed) {
  Clip clip = SpineX("clip", 0, 1, 1);
  clip->AddEvent(AnimationEvent{0.25f, "a"});
  clip->AddEvent(AnimationEvent{0.75f, "b"});
  auto controller = std::make_shared<AnimatorController>("back");
  controller->AddState("clip", clip).speed = -1;
  animator->SetController(controller);
  std::string order;
  Subscription a = animator->OnEvent("a", [&](const AnimationEvent&) { order += 'a'; });
  Subscription b = animator->OnEvent("b", [&](const AnimationEvent&) { order += 'b'; });
  // Starts at the end because the state runs backwards. One pass of 1 s goes from 1 down to 0 and
  // meets 0.75 before 0.25, so a single large step must still deliver the events in playing order.
  animator->Play("clip", 0, 1);
  animator->Advance(1);
  EXPECT_EQ(order, "ba");
}

// Restarts "idle" from its end event, as the keeper's reset does.
class IdleWatcher : public Component {
 public:
  int ends = 0;

 protected:
  void Start() override {
    Animator* a = GetComponent<Animator>();
    // Keep ties the subscription to this component's lifetime. The handler captures this, so it
    // must not be called after the component is destroyed.
    Keep(a->OnEvent("onAnimEnd_Idle", [this, a](const AnimationEvent&) {
      ++ends;
      // Runs inside the animator's pass, so a handler may change the state being played. The
      // explicit 0 is needed: idle is still the current state, and Play without a time would leave
      // it at its end.
      a->Play("idle", 0, 0);
    }));
  }
};

TEST_F(AnimatorFixture, EndEventReachesTheComponentThatRegisteredItInTheFrameLoop) {
  Clip idle = SpineX("idle", 0, 1, 0.5f);
  idle->AddEvent(AnimationEvent{0.5f, "onAnimEnd_Idle"});
  auto controller = std::make_shared<AnimatorController>("keeper");
  controller->AddState("idle", idle);
  animator->SetController(controller);
  auto& watcher = keeper->AddComponent<IdleWatcher>();
  // The first frame already plays 0.125 s, so idle ends in frames 4, 8, 12 and 16, with each end
  // restarting it for the next.
  tp.RunFrames(16);  // 2 s of 0.125 s frames: the 0.5 s idle ends four times
  EXPECT_EQ(watcher.ends, 4);

  tp->Destroy(watcher);
  // Frame 16 restarted idle, so it reaches its end once more with nobody listening. Nothing
  // restarts it after that and the clip does not loop, so it holds.
  tp.RunFrames(8);
  EXPECT_EQ(tp.log().Count("Animator on 'Keeper': event 'onAnimEnd_Idle' of clip 'idle' has no handler"), 1u)
      << "the subscription ended with the component; the event is reported once";
}

// ---- cross-fades and layers ------------------------------------------------------------------

TEST_F(AnimatorFixture, CrossFadeBlendsPosesAndEndsInTheDestination) {
  Clip a = MakeClip("a", 1, true);
  // Constant curves make the blended pose depend on the fade's weight alone and not on how far
  // either clip has played.
  a->SetCurve("Hips/Spine", AnimatedProperty::PositionX, AnimationCurve::Constant(0, 1, 0));
  a->SetCurve("Hips/Spine", AnimatedProperty::EulerY, AnimationCurve::Constant(0, 1, 0));
  Clip b = MakeClip("b", 1, true);
  b->SetCurve("Hips/Spine", AnimatedProperty::PositionX, AnimationCurve::Constant(0, 1, 10));
  b->SetCurve("Hips/Spine", AnimatedProperty::EulerY, AnimationCurve::Constant(0, 1, 90));
  Clip c = MakeClip("c", 1, true);  // drives only the hips
  c->SetCurve("Hips", AnimatedProperty::PositionY, AnimationCurve::Constant(0, 1, 2));
  auto controller = std::make_shared<AnimatorController>("fade");
  controller->AddTrigger("go");
  controller->AddState("a", a);
  controller->AddState("b", b).AddTransition("c").When("go", ConditionMode::If).Duration(0.5f);
  controller->AddState("c", c);
  animator->SetController(controller);
  animator->Advance(0.125f);

  animator->CrossFadeInFixedTime("b", 1);
  EXPECT_TRUE(animator->IsInTransition(0));
  EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("b"));
  EXPECT_EQ(State(), "a");
  // Half of the 1 s fade: x is midway between 0 and 10, and the angle midway between 0 and 90.
  animator->Advance(0.5f);
  EXPECT_FLOAT_EQ(animator->GetAnimatorTransitionInfo(0).normalizedTime, 0.5f);
  EXPECT_NEAR(spine->LocalPosition().x, 5, 1e-5f);
  EXPECT_LT(AngleTo(spine->LocalRotation(), {0, 45, 0}), 0.01f);
  // The trigger is not lost while it waits. It stays set through the end of this fade and is used
  // by the next pass, which can then take b's transition.
  animator->SetTrigger("go");  // waits: a cross-fade runs to its end first
  animator->Advance(0.5f);
  EXPECT_EQ(State(), "b");
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_FLOAT_EQ(spine->LocalPosition().x, 10);

  animator->Advance(0.125f);  // takes b -> c, a half-second fade
  EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("c"));
  // The pass that took the transition adds nothing to the fade, so 0.25 s of 0.5 s is exactly
  // half. The spine is midway between b's 10 and its rest 0.3, that is 5.15, and the hips midway
  // between rest 0 and c's 2.
  animator->Advance(0.25f);
  EXPECT_NEAR(spine->LocalPosition().x, 0.3f + (10 - 0.3f) * 0.5f, 1e-4f) << "c leaves the spine at rest";
  EXPECT_NEAR(hips->LocalPosition().y, 1, 1e-5f);
  animator->Advance(0.25f);
  EXPECT_EQ(State(), "c");
  EXPECT_FLOAT_EQ(spine->LocalPosition().x, 0.3f) << "objects the state does not drive return to rest";

  animator->CrossFade("a", 0.5f);  // half of c's 1 s
  animator->Advance(0.25f);
  EXPECT_NEAR(hips->LocalPosition().y, 1, 1e-5f);
  // The fade is half done. Starting over would need another 0.5 s, and the 0.25 s pass below would
  // not end in a.
  animator->CrossFade("a", 0.5f);  // already fading there: no restart
  animator->Advance(0.25f);
  EXPECT_EQ(State(), "a");
}

TEST_F(AnimatorFixture, UpperLayerOverridesByItsWeight) {
  auto controller = std::make_shared<AnimatorController>("layers");
  Clip base = MakeClip("base", 1, true);
  base->SetCurve("Hips/Spine", AnimatedProperty::PositionX, AnimationCurve::Constant(0, 1, 0));
  base->SetCurve("Hips", AnimatedProperty::PositionY, AnimationCurve::Constant(0, 1, 1));
  controller->AddState("base", base);
  // The weight blends from the result of the layer below towards this layer's value: 0 + (10 - 0)
  // * 0.5 = 5 for the spine.
  controller->AddLayer("Arms", 0.5f);
  controller->AddState("arms", SpineX("arms", 10, 10, 1, true), 1);
  animator->SetController(controller);
  animator->Advance(0.125f);
  EXPECT_FLOAT_EQ(spine->LocalPosition().x, 5);
  EXPECT_FLOAT_EQ(hips->LocalPosition().y, 1) << "the upper layer leaves what it does not drive";
  EXPECT_EQ(animator->GetLayerIndex("Arms"), 1);
  animator->SetLayerWeight(1, 1);
  // The value is ignored and not stored: the weight of layer 0 reads back as 1. Nothing lies
  // beneath that layer for a lower weight to show.
  animator->SetLayerWeight(0, 0.25f);  // the first layer always counts fully
  animator->Advance(0.125f);
  EXPECT_FLOAT_EQ(spine->LocalPosition().x, 10);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1);
}

// ---- blend trees ---------------------------------------------------------------------------

TEST(BlendWeights, OneAndTwoDimensionalTables) {
  BlendTree line;
  // Weights come back in the order the children were added, not sorted by threshold, so index 0
  // below is the child at 1.0. They depend on the positions alone, which is why the children need
  // no clips.
  line.Add(nullptr, 1.0f).Add(nullptr, 0.0f).Add(nullptr, 0.5f);  // added out of order
  BlendTree grid;
  grid.type = BlendTreeType::Freeform2D;
  // For (0.1, 0.5) the raw weights are 0.5, 0.1, 0.5 and 0.1. They add up to 1.2 and are divided
  // by it, so the total is 1 again. This is not bilinear mixing, which would give 0.45 and 0.05.
  grid.Add(nullptr, Vector2{0, 0}).Add(nullptr, Vector2{1, 0}).Add(nullptr, Vector2{0, 1}).Add(nullptr, Vector2{1, 1});
  BlendTree single;
  single.Add(nullptr, 0.3f);
  BlendTree empty;
  struct Case {
    const char* what;
    const BlendTree* tree;
    float x, y;
    std::vector<float> expected;
  };
  // On a line only the two neighbours of x share the weight: 0.875 lies (0.875 - 0.5) / 0.5 = 0.75
  // of the way from 0.5 to 1, so the child at 1 gets 0.75 and the one at 0.5 the rest. Outside the
  // range the nearest end takes everything, and a NaN counts as below the lowest threshold, so it
  // cannot spread into the weights.
  const std::vector<Case> cases = {
      {"below the lowest threshold", &line, -1, 0, {0, 1, 0}},
      {"between two thresholds", &line, 0.25f, 0, {0, 0.5f, 0.5f}},
      {"between the upper two", &line, 0.875f, 0, {0.75f, 0, 0.25f}},
      {"on a threshold", &line, 0.5f, 0, {0, 0, 1}},
      {"above the highest", &line, 3, 0, {1, 0, 0}},
      {"not a number", &line, NAN, 0, {0, 1, 0}},
      {"one child", &single, 9, 0, {1}},
      {"no children", &empty, 0, 0, {}},
      {"on a corner", &grid, 1, 0, {0, 1, 0, 0}},
      {"the centre", &grid, 0.5f, 0.5f, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"an edge's middle", &grid, 0.5f, 0, {0.5f, 0.5f, 0, 0}},
      {"near the left edge", &grid, 0.1f, 0.5f, {0.5f / 1.2f, 0.1f / 1.2f, 0.5f / 1.2f, 0.1f / 1.2f}},
      {"outside, beyond a corner", &grid, -1, -1, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<float> w = BlendWeights(*c.tree, c.x, c.y);
    // Stops the test on a size mismatch, since the loop below indexes both vectors with the same
    // i.
    ASSERT_EQ(w.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], c.expected[i], 1e-5f) << c.what << " child " << i;
  }
}

TEST_F(AnimatorFixture, BlendTreeStateMixesClipsByParameters) {
  Clip left = MakeClip("dive left", 1);
  left->SetCurve("Hips/Spine", AnimatedProperty::PositionX, AnimationCurve::Constant(0, 1, -1));
  left->SetCurve("Hips/Spine", AnimatedProperty::EulerZ, AnimationCurve::Constant(0, 1, 90));
  left->AddEvent(AnimationEvent{0.5f, "left"});
  Clip right = MakeClip("dive right", 2);
  right->SetCurve("Hips/Spine", AnimatedProperty::PositionX, AnimationCurve::Constant(0, 2, 1));
  right->SetCurve("Hips", AnimatedProperty::PositionY, AnimationCurve::Linear(0, 0, 2, 2));
  right->AddEvent(AnimationEvent{1.0f, "right"});
  auto tree = std::make_shared<BlendTree>();
  tree->parameterX = "direction";
  tree->Add(left, 0.0f).Add(right, 1.0f);
  auto controller = std::make_shared<AnimatorController>("dive");
  controller->AddFloat("direction", 0.5f);
  controller->AddBlendTreeState("save", tree);
  animator->SetController(controller);
  EXPECT_TRUE(controller->Validate().empty());

  int lefts = 0, rights = 0;
  Subscription l = animator->OnEvent("left", [&](const AnimationEvent&) { ++lefts; });
  Subscription r = animator->OnEvent("right", [&](const AnimationEvent&) { ++rights; });

  animator->SetFloat("direction", 0.25f);
  // The lengths are mixed with the same weights as the poses: 0.75 * 1 s + 0.25 * 2 s = 1.25 s.
  // The info follows the parameter at once, before any pass.
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 0.75f * 1 + 0.25f * 2);
  // The clips share a normalised time and not seconds: at 0.5 the left one stands at 0.5 s and the
  // right one at 1 s. Both events are reached in this pass, so only the weights decide that left
  // is delivered and right is not.
  animator->Advance(0.625f);  // half of the 1.25 s blend
  EXPECT_FLOAT_EQ(Normalized(), 0.5f);
  EXPECT_NEAR(spine->LocalPosition().x, -0.5f, 1e-5f);
  EXPECT_NEAR(hips->LocalPosition().y, 0.25f * 1.0f, 1e-5f) << "the right dive at its half, a quarter of it";
  // Rotations mix as a normalised weighted sum: close to, not exactly, three quarters of 90°.
  EXPECT_LT(AngleTo(spine->LocalRotation(), {0, 0, 67.5f}), 1.0f);
  EXPECT_EQ(lefts, 1) << "events come from the clip that weighs most";
  EXPECT_EQ(rights, 0);

  animator->SetFloat("direction", 1);
  // The state is already save, so the explicit time is what restarts it. With direction at 1 the
  // state now has the right clip's length, and the 2 s pass below ends exactly at 1.
  animator->Play("save", 0, 0);
  animator->Advance(2);
  EXPECT_NEAR(spine->LocalPosition().x, 1, 1e-5f);
  EXPECT_LT(AngleTo(spine->LocalRotation(), {0, 0, 0}), 0.01f);
  EXPECT_EQ(rights, 1);
  EXPECT_FLOAT_EQ(Normalized(), 1);
}

// ---- controllers swapped at run time -------------------------------------------------------

TEST_F(AnimatorFixture, SwappingControllersKeepsTheStateByNameAndParametersByType) {
  auto levelA = std::make_shared<AnimatorController>("level 0");
  levelA->AddFloat("distance");
  levelA->AddInteger("move");
  levelA->AddState("idle", SpineX("idle A", 0, 0, 1, true));
  levelA->AddState("save", SpineX("save A", 0, 1, 1));
  auto levelB = std::make_shared<AnimatorController>("level 1");
  levelB->AddFloat("distance", 0.1f);
  levelB->AddFloat("move", 0.25f);  // same name, other type
  levelB->AddState("idle", SpineX("idle B", 0, 0, 1, true));
  levelB->AddState("save", SpineX("save B", 0, 10, 2));
  auto other = std::make_shared<AnimatorController>("other");
  Clip rest = MakeClip("rest", 1, true);
  rest->SetCurve("Hips", AnimatedProperty::PositionY, AnimationCurve::Constant(0, 1, 3));
  other->AddState("rest", rest);

  animator->SetController(levelA);
  animator->SetFloat("distance", 0.7f);
  animator->SetInteger("move", 1);
  animator->Play("save", 0, 0.5f);
  animator->Advance(0);
  EXPECT_FLOAT_EQ(spine->LocalPosition().x, 0.5f);

  // The state is found again by name and keeps its fraction, not its seconds: 0.5 is now 1 s into
  // a 2 s clip, which gives x = 5. Distance is a float in both controllers and keeps 0.7 over the
  // new default of 0.1.
  animator->SetController(levelB);
  EXPECT_EQ(animator->Controller(), levelB.get());
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("save"));
  EXPECT_FLOAT_EQ(Normalized(), 0.5f) << "same normalised time in the new clip";
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 2);
  animator->Advance(0);
  EXPECT_FLOAT_EQ(spine->LocalPosition().x, 5);
  EXPECT_FLOAT_EQ(animator->GetFloat("distance"), 0.7f);
  EXPECT_FLOAT_EQ(animator->GetFloat("move"), 0.25f) << "a parameter whose type changed starts at its default";

  // Objects the new controller does not animate go back to rest during the call itself, without
  // waiting for a pass.
  animator->SetController(other);
  EXPECT_EQ(State(), "rest") << "no 'save' here: the default state";
  EXPECT_FLOAT_EQ(spine->LocalPosition().x, 0.3f) << "the spine is no longer animated: back to rest";
  EXPECT_FALSE(animator->HasParameter("distance"));
  animator->Advance(0.125f);
  EXPECT_FLOAT_EQ(hips->LocalPosition().y, 3);

  // Only the controller being replaced hands values over. The one in between had no distance, so
  // the 0.7 was dropped there and does not come back with the first controller.
  animator->SetController(levelA);
  EXPECT_EQ(State(), "idle");
  EXPECT_FLOAT_EQ(animator->GetFloat("distance"), 0) << "the values of a controller left behind are gone";
  EXPECT_FLOAT_EQ(hips->LocalPosition().y, 0);
}

TEST_F(AnimatorFixture, SwappingDuringACrossFadeSettlesOnTheHeavierSide) {
  auto a = std::make_shared<AnimatorController>("a");
  a->AddState("idle", SpineX("idle", 0, 0, 1, true));
  a->AddState("save", SpineX("save", 0, 1, 1));
  auto b = std::make_shared<AnimatorController>("b");
  b->AddState("idle", SpineX("idle", 0, 0, 1, true));
  b->AddState("save", SpineX("save", 0, 1, 1));
  animator->SetController(a);
  animator->CrossFadeInFixedTime("save", 1);
  // Three quarters of the 1 s fade, so save weighs 0.75 against idle's 0.25. The swap ends the
  // fade and keeps save with its own time of 0.75 s in a 1 s clip.
  animator->Advance(0.75f);
  animator->SetController(b);
  EXPECT_EQ(State(), "save");
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_FLOAT_EQ(Normalized(), 0.75f);
}

// ---- the pass in the frame -----------------------------------------------------------------

// Reads the spine in each moment of the frame.
class SpineProbe : public Component {
 public:
  // Must be set before the first frame runs, because each callback reads through it without a
  // check.
  Transform* spine = nullptr;
  std::vector<float> fixed, update, late;

 protected:
  void FixedUpdate() override { fixed.push_back(spine->LocalPosition().x); }
  void Update() override { update.push_back(spine->LocalPosition().x); }
  void LateUpdate() override { late.push_back(spine->LocalPosition().x); }
};

TEST_F(AnimatorFixture, PassRunsAfterUpdateAndBeforeTheLateStep) {
  auto controller = std::make_shared<AnimatorController>("frame");
  controller->AddState("walk", SpineX("walk", 0, 1, 1));
  animator->SetController(controller);
  auto& probe = tp->CreateObject("probe").AddComponent<SpineProbe>();
  probe.spine = spine;
  // The passes of the three frames bring x to 0.125, 0.25 and 0.375. In the third frame Update
  // still reads 0.25 and LateUpdate already 0.375, which places the pass between them.
  tp.RunFrames(3);
  ASSERT_EQ(probe.update.size(), 3u);
  EXPECT_FLOAT_EQ(probe.update[2], 0.25f) << "Update reads the previous frame's pass";
  EXPECT_FLOAT_EQ(probe.late[2], 0.375f) << "LateUpdate sees this frame's pose";
}

TEST_F(AnimatorFixture, UpdateModesPickTheClock) {
  auto controller = std::make_shared<AnimatorController>("modes");
  controller->AddState("walk", SpineX("walk", 0, 1, 1));
  animator->SetController(controller);
  auto& probe = tp->CreateObject("probe").AddComponent<SpineProbe>();
  probe.spine = spine;
  tp->time().fixedDeltaTime = 0.03125f;  // four fixed steps a frame

  animator->updateMode = AnimatorUpdateMode::AnimatePhysics;
  // Two frames of four steps give eight FixedUpdate calls. The animator's pass comes after
  // FixedUpdate within a step, so entry i has seen i passes and entry 0 none. Advancing once per
  // frame would instead show the same value four times in a row.
  tp.RunFrames(2);
  ASSERT_EQ(probe.fixed.size(), 8u);
  EXPECT_FLOAT_EQ(probe.fixed[0], 0.3f) << "the rest pose before the first pass";
  for (size_t i = 1; i < probe.fixed.size(); ++i)
    EXPECT_FLOAT_EQ(probe.fixed[i], 0.03125f * static_cast<float>(i)) << "moves with every fixed step";

  struct Case {
    AnimatorUpdateMode mode;
    float expected;  // seconds played in 4 frames at time scale 0.5
  };
  for (const Case c : {Case{AnimatorUpdateMode::Normal, 0.25f}, Case{AnimatorUpdateMode::UnscaledTime, 0.5f}}) {
    animator->updateMode = c.mode;
    // Walk is already playing, so the explicit 0 is what restarts it for each mode. Its clip lasts
    // 1 s, so normalised time equals the seconds played: 4 * 0.125 * 0.5 = 0.25 scaled and 0.5
    // unscaled.
    animator->Play("walk", 0, 0);
    tp->time().timeScale = 0.5f;
    tp.RunFrames(4);
    EXPECT_FLOAT_EQ(Normalized(), c.expected);
  }
  // The last case left the animator on unscaled time at 0.5. Were it still enabled, two more
  // frames would bring it to 0.75.
  animator->SetEnabled(false);
  tp.RunFrames(2);
  EXPECT_FLOAT_EQ(Normalized(), 0.5f) << "a disabled animator holds";
}

}  // namespace
