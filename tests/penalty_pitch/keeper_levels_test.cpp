// The keeper level by level against well-struck corners: from the spots of the game's
// last ladder row, balls into the four corners (0.45 m inside the posts, low and under
// the bar) at the spot's own forward speed. The lowest levels are beaten in the corners,
// the top levels save a good share of them but not all, and the save rate rises with
// the level. The table it prints is the one the keeper's levels were tuned with.
#include <cstdio>
#include <vector>

#include "penalty/stadium/stadium.h"
#include "tests/penalty_pitch/pitch_fixture.h"

namespace Terrace::Testing {
namespace {

using Penalty::GameLogic;

TEST_F(PenaltyPitch, TheKeeperGetsHarderToBeatInTheCornersLevelByLevel) {
  StartPlaying();
  Shot(true);
  GoalKeeper& keeper = *GoalKeeper::share();
  const float inside = Penalty::StadiumSize::kGoalWidth / 2 - 0.45f;
  const Vector2 corners[] = {{-inside, 2.0f}, {inside, 0.35f}, {inside, 2.0f}, {-inside, 0.35f}};
  const Vector2 spots[] = {{-20, -25}, {15, -30}, {0, -22}, {-8, -18}, {22, -33}, {5, -28}, {-14, -20}, {10, -35}};
  std::vector<int> saves;
  const int levels = GoalKeeperLevel::share()->getMaxLevel();  // the last one is manual control
  std::printf("level  shots  saved  save rate\n");
  for (int level = 0; level < levels; ++level) {
    int saved = 0, shots = 0;
    for (size_t i = 0; i < std::size(spots); ++i) {
      for (size_t j = 0; j < 2; ++j) {
        const Vector2 corner = corners[(i + 2 * j + static_cast<size_t>(level)) % 4];
        GoalKeeperLevel::share()->setLevel(level);
        GameLogic::share()->SetIsWallKick(false);
        GameLogic::share()->ToggleGoalKeeper(true);
        Shooter().reset(spots[i].x, spots[i].y);
        keeper.reset();
        GoalKeeperHorizontalFly::share()->reset();
        t->RunFrames(2);
        FireAt(BallPosition(), corner.x, corner.y, Shooter()._zVelocity);
        Shooter()._isShoot = true;  // struck: the shooter holds the forward speed
        auto verdict = AwaitVerdict();
        ASSERT_TRUE(verdict);
        ++shots;
        if (!verdict->first) ++saved;
        t->RunSeconds(1.6);  // the next shot is prepared
      }
    }
    std::printf("%5d  %5d  %5d  %8.0f%%\n", level, shots, saved, 100.0 * saved / shots);
    saves.push_back(saved);
  }
  const int shotsPerLevel = static_cast<int>(std::size(spots)) * 2;
  // The low levels are beaten in the corners; the top levels are a contest, not a wall.
  for (size_t l = 0; l < 3; ++l) EXPECT_LE(saves[l], shotsPerLevel / 3) << "level " << l;
  EXPECT_GE(saves.back(), shotsPerLevel * 2 / 5);
  EXPECT_LT(saves.back(), shotsPerLevel);
  // Rising with the level: each third of the levels saves more than the one before.
  auto sum = [&](size_t from, size_t to) {
    int s = 0;
    for (size_t l = from; l < to; ++l) s += saves[l];
    return s;
  };
  EXPECT_LT(sum(0, 4), sum(4, 8));
  EXPECT_LT(sum(4, 8), sum(8, 12));
  // Sixteen shots a level are a small sample: one level may save a few fewer than the last.
  for (size_t l = 1; l < saves.size(); ++l) EXPECT_GE(saves[l] + 3, saves[l - 1]) << "level " << l;
}

}  // namespace
}  // namespace Terrace::Testing
