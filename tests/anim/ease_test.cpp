// Easing curves: exact ends, known midpoints, and the shape of each family.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/ease.h"

using namespace Terrace;

namespace {

// Checks the easing functions in two ways: by sampled values and by shape. A table gives each
// listed curve's expected value at a quarter and at half of its progress, and the first two tests
// walk that table, so a new row is covered by both. The later tests name single curves and check
// what a row can't show, such as overshoot and which side of the straight line a curve lies on.
struct EaseCase {
  Ease ease;
  // Needed beside the half-way value because the InOut rows and Linear share 0.5 there; at a
  // quarter InOutQuad gives 0.125 and InOutCubic 0.0625.
  float atQuarter;
  float atHalf;
};

// Values at t = 0.25 and t = 0.5 from the closed forms of each curve.
const EaseCase kCases[] = {
    {Ease::Linear, 0.25f, 0.5f},
    {Ease::InSine, 1 - std::cos(0.25f * 3.14159265f / 2), 1 - std::cos(0.5f * 3.14159265f / 2)},
    {Ease::OutSine, std::sin(0.25f * 3.14159265f / 2), std::sin(0.5f * 3.14159265f / 2)},
    {Ease::InOutSine, (1 - std::cos(0.25f * 3.14159265f)) / 2, 0.5f},
    {Ease::InQuad, 0.0625f, 0.25f},
    {Ease::OutQuad, 0.4375f, 0.75f},
    {Ease::InOutQuad, 0.125f, 0.5f},
    {Ease::InCubic, 0.015625f, 0.125f},
    {Ease::OutCubic, 1 - 0.421875f, 0.875f},
    {Ease::InOutCubic, 0.0625f, 0.5f},
    {Ease::InQuart, 0.00390625f, 0.0625f},
    {Ease::OutQuart, 1 - 0.31640625f, 0.9375f},
    {Ease::InOutQuart, 0.03125f, 0.5f},
    {Ease::InExpo, std::pow(2.0f, -7.5f), std::pow(2.0f, -5.0f)},
    {Ease::OutExpo, 1 - std::pow(2.0f, -2.5f), 1 - std::pow(2.0f, -5.0f)},
    {Ease::InOutExpo, std::pow(2.0f, -5.0f) / 2, 0.5f},
    {Ease::InBack, 2.70158f * 0.015625f - 1.70158f * 0.0625f, 2.70158f * 0.125f - 1.70158f * 0.25f},
    {Ease::OutBack, 1 + 2.70158f * -0.421875f + 1.70158f * 0.5625f, 1 + 2.70158f * -0.125f + 1.70158f * 0.25f},
    {Ease::InOutBack, 0.5f * 0.25f * (3.5949095f * 0.5f - 2.5949095f), 0.5f},
    {Ease::InBounce, 1 - 0.9375f - 7.5625f * std::pow(0.75f - 2.25f / 2.75f, 2.0f), 0.234375f},
    {Ease::OutBounce, 7.5625f * 0.0625f, 0.765625f},
    {Ease::OutElastic, std::pow(2.0f, -2.5f) * std::sin((2.5f - 0.75f) * 2.0943951f) + 1,
     std::pow(2.0f, -5.0f) * std::sin((5.0f - 0.75f) * 2.0943951f) + 1},
};

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndMatchesItsFormula) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)));
    // The ends are compared exactly, while the midpoints get a tolerance because the table rounds
    // its closed forms to float.
    EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f);
    EXPECT_NEAR(Evaluate(c.ease, 0.25f), c.atQuarter, 1e-4f);
    EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.atHalf, 1e-4f);
  }
}

TEST(Ease, ProgressOutsideTheRangeIsClampedAndNanGivesTheStart) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)));
    EXPECT_EQ(Evaluate(c.ease, -0.5f), 0.0f);
    EXPECT_EQ(Evaluate(c.ease, 1.5f), 1.0f);
    // NaN fails every ordered comparison, so a clamp built on plain less-than tests could let it
    // through.
    EXPECT_EQ(Evaluate(c.ease, std::nanf("")), 0.0f);
  }
}

TEST(Ease, EaseInIsBelowTheLineEaseOutAboveAndBackOvershoots) {
  // Stays inside the range because the curves meet the line at 0 and 1, where the strict
  // comparisons would fail.
  for (float t = 0.05f; t < 1; t += 0.05f) {
    EXPECT_LT(Evaluate(Ease::InCubic, t), t);
    EXPECT_GT(Evaluate(Ease::OutCubic, t), t);
    EXPECT_GT(Evaluate(Ease::OutQuad, t), t);
  }
  // At 0.2 the curve gives 2.70158 * 0.008 - 1.70158 * 0.04, about -0.046.
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);   // pulls back before it goes
  EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);  // runs past the end, then settles
  // At 0.2 the elastic term is 0.25 * sin(150 degrees), so the value is about 1.125.
  EXPECT_GT(Evaluate(Ease::OutElastic, 0.2f), 1.0f);
}

// Tweens that set no ease depend on this value; the default-ease fade in the tween tests expects
// the OutQuad numbers.
TEST(Ease, TheDefaultIsQuadraticEaseOut) {
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

}  // namespace
