// Curves: Hermite evaluation between keys (values and slopes), the helpers, wrap modes
// before and after the keys, stepped keys and key editing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/animation_curve.h"

using namespace Terrace;

namespace {

// One row of the table: the curve is sampled at t, and the text names the row when it fails.
struct CurveCase {
  std::string what;
  AnimationCurve curve;
  float t;
  float expected;
};

// Works on its own copy, so the shared curves in the table keep their wrap modes.
AnimationCurve Wrapped(AnimationCurve c, CurveWrapMode pre, CurveWrapMode post) {
  c.preWrapMode = pre;
  c.postWrapMode = post;
  return c;
}

// Serves both as a tangent that marks a stepped key and as a time to evaluate.
const float kInf = std::numeric_limits<float>::infinity();

TEST(AnimationCurve, EvaluatesKeysTangentsAndWrapModes) {
  const AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
  const AnimationCurve unit = AnimationCurve::Linear(0, 0, 1, 1);
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  // Leaves 0 with slope 2, arrives at 0 with slope 0: p(s) = 2·h10(s).
  const AnimationCurve bump({Keyframe{0, 0, 0, 2}, Keyframe{1, 0, 0, 0}});
  // Slope -4 arriving at the second key: p(s) = h01(s) - 4·h11(s).
  const AnimationCurve overshoot({Keyframe{0, 0, 0, 0}, Keyframe{1, 1, -4, 0}});
  // The infinite out tangent holds 1 over the whole segment; the value jumps to 5 at time 1
  // itself.
  const AnimationCurve stepped({Keyframe{0, 1, 0, kInf}, Keyframe{1, 5, 0, 0}});
  // The range starts at 2 and is 2 long, so wrapping has to count from the first key: 5 becomes 2
  // + (3 mod 2) = 3, half way, which gives 15. Time 1 lies 1 before the start and also wraps to 3.
  const AnimationCurve offsetKeys = AnimationCurve::Linear(2, 10, 4, 20);

  // Smoothstep at 0.25 is 3·0.0625 - 2·0.015625 = 0.15625. Near the key, 2·h10(0.001) is about
  // 0.001996, within the tolerance of 0.002. Ping-pong mirrors the second pass, so 1.25 reads 2 -
  // 1.25 = 0.75. An infinite time has no remainder to loop on, so the last value is expected.
  const std::vector<CurveCase> cases = {
      {"linear inside", line, 1.0f, 2.0f},
      {"linear quarter", line, 0.5f, 1.0f},
      {"linear on the last key", line, 2.0f, 4.0f},
      {"clamp before", line, -1.0f, 0.0f},
      {"clamp after", line, 3.0f, 4.0f},
      {"ease in-out middle", ease, 0.5f, 0.5f},
      {"ease in-out quarter: smoothstep", ease, 0.25f, 0.15625f},
      {"out tangent 2 at the middle: 2*h10(0.5)", bump, 0.5f, 0.25f},
      {"out tangent 2 near the key: slope 2", bump, 0.001f, 0.002f},
      {"in tangent -4: h01 - 4*h11 at 0.5", overshoot, 0.5f, 1.0f},
      {"in tangent -4 at 0.75", overshoot, 0.75f, 0.84375f + 0.5625f},
      {"stepped holds the first value", stepped, 0.99f, 1.0f},
      {"stepped reaches the next key", stepped, 1.0f, 5.0f},
      {"constant", AnimationCurve::Constant(0, 1, 3), 0.4f, 3.0f},
      {"constant after its range", AnimationCurve::Constant(0, 1, 3), 7.0f, 3.0f},
      {"no keys", AnimationCurve{}, 1.0f, 0.0f},
      {"one key", AnimationCurve({Keyframe{0.5f, 7, 0, 0}}), -3.0f, 7.0f},
      {"loop after", Wrapped(unit, CurveWrapMode::Clamp, CurveWrapMode::Loop), 1.25f, 0.25f},
      {"loop several ranges after", Wrapped(unit, CurveWrapMode::Clamp, CurveWrapMode::Loop), 2.75f, 0.75f},
      {"loop before", Wrapped(unit, CurveWrapMode::Loop, CurveWrapMode::Clamp), -0.25f, 0.75f},
      {"ping-pong after, going back", Wrapped(unit, CurveWrapMode::Clamp, CurveWrapMode::PingPong), 1.25f, 0.75f},
      {"ping-pong after, forward again", Wrapped(unit, CurveWrapMode::Clamp, CurveWrapMode::PingPong), 2.25f, 0.25f},
      {"ping-pong before", Wrapped(unit, CurveWrapMode::PingPong, CurveWrapMode::Clamp), -0.25f, 0.25f},
      {"pre-wrap does not apply after the keys", Wrapped(unit, CurveWrapMode::Loop, CurveWrapMode::Clamp), 1.5f, 1.0f},
      {"loop of keys that start late", Wrapped(offsetKeys, CurveWrapMode::Loop, CurveWrapMode::Loop), 5.0f, 15.0f},
      {"loop of keys that start late, before", Wrapped(offsetKeys, CurveWrapMode::Loop, CurveWrapMode::Loop), 1.0f, 15.0f},
      {"infinite time clamps", Wrapped(unit, CurveWrapMode::Loop, CurveWrapMode::Loop), kInf, 1.0f},
  };
  // EXPECT does not stop at a failure, so the remaining rows still run.
  for (const CurveCase& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f) << c.what;
}

TEST(AnimationCurve, KeysStaySortedAndTimesUnique) {
  AnimationCurve c;
  // AddKey returns the index after sorting: time 0 goes in front of time 2 and gets 0, then time 1
  // lands between them and gets 1.
  EXPECT_EQ(c.AddKey(2, 20), 0);
  EXPECT_EQ(c.AddKey(0, 0), 0);
  EXPECT_EQ(c.AddKey(1, 10), 1);
  EXPECT_EQ(c.AddKey(1, 99), -1) << "a second key at the same time is refused";
  // Fatal on failure, because the lines below index into the keys.
  ASSERT_EQ(c.Length(), 3);
  EXPECT_FLOAT_EQ(c[1].value, 10);
  EXPECT_FLOAT_EQ(c.StartTime(), 0);
  EXPECT_FLOAT_EQ(c.EndTime(), 2);

  // Times 0, 1, 2 become 1, 2, 3, so the moved key ends at index 2 and the key at time 1 is now
  // first.
  EXPECT_EQ(c.MoveKey(0, Keyframe{3, 30, 0, 0}), 2) << "moved past the others";
  EXPECT_FLOAT_EQ(c[0].time, 1);
  EXPECT_EQ(c.MoveKey(0, Keyframe{2, 0, 0, 0}), -1) << "time taken by another key";
  c.RemoveKey(5);  // out of range: no effect
  c.RemoveKey(0);
  EXPECT_EQ(c.Length(), 2);
  // The keys left are (2, 20) and (3, 30), and time 0 clamps to the first. A value of 20 also
  // shows that the refused move did not overwrite the key at time 2.
  EXPECT_FLOAT_EQ(c.Evaluate(0), 20);
}

TEST(AnimationCurve, SetTangentsShapesTheSegments) {
  // The segments are 1 and 2 long, so slopes have to be taken over time and not per key.
  AnimationCurve c({Keyframe{0, 0, 0, 0}, Keyframe{1, 2, 0, 0}, Keyframe{3, 0, 0, 0}});
  c.SetTangents(TangentMode::Linear);
  EXPECT_NEAR(c.Evaluate(0.5f), 1.0f, 1e-5f);
  // Half way from (1, 2) down to (3, 0).
  EXPECT_NEAR(c.Evaluate(2.0f), 1.0f, 1e-5f);

  c.SetTangents(TangentMode::Smooth);
  // The middle key takes the slope from its left neighbour to its right one, over times 0 to 3;
  // both values are 0, so it is flat.
  EXPECT_NEAR(c[1].outTangent, (0.0f - 0.0f) / 3.0f, 1e-6f) << "slope through the neighbours";
  EXPECT_FLOAT_EQ(c[0].outTangent, 0);
  // A peak key with a flat smooth slope: the curve does not overshoot it.
  for (float t = 0; t <= 3; t += 0.05f) EXPECT_LE(c.Evaluate(t), 2.0f + 1e-5f) << t;

  c.SetTangents(TangentMode::Flat);
  EXPECT_NEAR(c.Evaluate(0.5f), 1.0f, 1e-5f) << "flat slopes: smoothstep, half way at the middle";
  // Smoothstep at a quarter, scaled by the rise of 2: 0.3125.
  EXPECT_NEAR(c.Evaluate(0.25f), 2 * 0.15625f, 1e-5f);
}

}  // namespace
