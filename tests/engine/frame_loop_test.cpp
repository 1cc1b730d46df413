#include <gtest/gtest.h>

#include "engine/core/player.h"

using namespace Terrace;

TEST(FrameLoop, Compiles) {
  Player player(std::make_unique<FixedStepClock>(1.0 / 60));
  player.scenes().Register(0, "Start", [](Player& p) { p.CreateObject("a"); });
  player.Boot();
  player.Step();
  EXPECT_NE(player.Find("a"), nullptr);
}
