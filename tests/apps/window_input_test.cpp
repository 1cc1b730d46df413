// Window points into the logical screen through the letterbox.
#include <gtest/gtest.h>

#include "apps/player/window_input.h"

using namespace Terrace;

TEST(WindowInput, MapsWindowPointsThroughTheLetterboxWithYUp) {
  struct Case {
    Vector2 window, windowSize, screen;
    std::optional<Vector2> expected;
  };
  const Case cases[] = {
      // A portrait screen filling a window of the same shape, half the size.
      {{0, 0}, {540, 960}, {1080, 1920}, Vector2{0, 1920}},
      {{540, 960}, {540, 960}, {1080, 1920}, Vector2{1080, 0}},
      {{270, 480}, {540, 960}, {1080, 1920}, Vector2{540, 960}},
      // A landscape window: bars left and right (shown 607.5 wide from x = 656.25).
      {{960, 540}, {1920, 1080}, {1080, 1920}, Vector2{540, 960}},
      {{100, 540}, {1920, 1080}, {1080, 1920}, std::nullopt},
      {{656.25f, 1080}, {1920, 1080}, {1080, 1920}, Vector2{0, 0}},
      // A degenerate window.
      {{0, 0}, {0, 0}, {1080, 1920}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = WindowToScreen(c.window, c.windowSize, c.screen);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.window.x << "," << c.window.y;
    if (got) {
      EXPECT_NEAR(got->x, c.expected->x, 1e-3);
      EXPECT_NEAR(got->y, c.expected->y, 1e-3);
    }
  }
}
