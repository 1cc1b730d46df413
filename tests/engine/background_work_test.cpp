// Background work: jobs run off the frame loop and their results come back on it, in the
// frame step before tasks resume, no more a frame than the budget allows; a player that
// goes away with work outstanding drops it without running its continuations.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/background_work.h"
#include "engine/core/player.h"

using namespace Terrace;

namespace {

// Steps the player until nothing is pending (or about ten seconds pass).
void StepUntilIdle(Player& player) {
  for (int i = 0; i < 10000 && player.background().PendingCount() > 0; ++i) {
    player.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(BackgroundWork, JobsRunOnWorkersAndTheirResultsComeBackOnTheFrameLoop) {
  Player player(std::make_unique<FixedStepClock>(0.01));
  const auto loop = std::this_thread::get_id();
  std::vector<int> results;
  std::atomic<int> offLoop = 0;
  for (int i = 0; i < 8; ++i) {
    player.background().Run<int>(
        [i, loop, &offLoop] {
          if (std::this_thread::get_id() != loop) ++offLoop;
          return i * i;
        },
        [&results, loop](int& value) {
          EXPECT_EQ(std::this_thread::get_id(), loop);
          results.push_back(value);
        });
  }
  EXPECT_TRUE(results.empty());  // nothing comes back outside a frame
  StepUntilIdle(player);
  EXPECT_EQ(offLoop.load(), 8);
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, (std::vector<int>{0, 1, 4, 9, 16, 25, 36, 49}));
}

TEST(BackgroundWork, AFrameTakesBackNoMoreThanItsBudgetButAlwaysOne) {
  BackgroundWork work(1);  // one worker: results finish in the order they were posted
  work.handBackBudget = 10;
  std::vector<uint64_t> handed;
  for (uint64_t cost : {4u, 4u, 4u, 25u, 1u}) {
    work.Run<uint64_t>([cost] { return cost; }, [&handed](uint64_t& c) { handed.push_back(c); },
                       [](const uint64_t& c) { return c; });
  }
  while (work.HandBackReady() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  std::vector<size_t> perFrame;
  while (work.PendingCount() > 0) perFrame.push_back(work.HandBack());
  // 4 + 4 fit in 10 and a third 4 does not; 25 is over the budget alone and still goes.
  EXPECT_EQ(perFrame, (std::vector<size_t>{2, 1, 1, 1}));
  EXPECT_EQ(handed, (std::vector<uint64_t>{4, 4, 4, 25, 1}));
  EXPECT_EQ(work.HandBack(), 0u);

  work.handBackBudget = 0;  // no bound: everything waiting goes at once
  for (int i = 0; i < 3; ++i) work.Run<uint64_t>([] { return uint64_t{100}; }, [](uint64_t&) {});
  while (work.HandBackReady() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(work.HandBack(), 3u);
}

// With no threads (the browser's build) each hand-back runs the next job on the frame
// loop itself and hands back what has finished, in the order the jobs were posted.
TEST(BackgroundWork, WithoutThreadsEachHandBackRunsTheNextJobOnTheFrameLoop) {
  BackgroundWork work(0);
  const auto loop = std::this_thread::get_id();
  std::vector<int> ran, handed;
  for (int i = 0; i < 3; ++i) {
    work.Run<int>(
        [i, loop, &ran] {
          EXPECT_EQ(std::this_thread::get_id(), loop);
          ran.push_back(i);
          return i;
        },
        [&handed](int& value) { handed.push_back(value); });
  }
  EXPECT_TRUE(ran.empty());  // nothing runs when it is posted
  EXPECT_EQ(work.PendingCount(), 3u);
  EXPECT_EQ(work.HandBack(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{0}));
  while (work.PendingCount() > 0) work.HandBack();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(handed, (std::vector<int>{0, 1, 2}));
}

TEST(BackgroundWork, WorkOutstandingWhenThePlayerGoesIsDropped) {
  std::atomic<bool> release = false;
  bool continued = false;
  {
    Player player(std::make_unique<FixedStepClock>(0.01));
    for (int i = 0; i < 16; ++i) {
      player.background().Run<int>(
          [&release] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
          },
          [&continued](int&) { continued = true; });
    }
    player.Step();
    release = true;
  }
  EXPECT_FALSE(continued);
}

}  // namespace
