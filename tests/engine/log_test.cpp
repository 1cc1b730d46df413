// The log's sinks: each player's lines go to its own sink (its frames, its workers' jobs
// and what they hand back), lines written outside any player and those of a player with
// no sink of its own to the process's sink, and two test players in one process each
// capture only their own.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "tests/support/test_player.h"

using namespace Terrace;

namespace {

class Lines final : public LogSink {
 public:
  void Write(LogLevel, std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> Get() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Logs its name on its first frame, and from a job on a worker and the job's hand-back.
class Chatter final : public Component {
 public:
  std::string who;
  bool handedBack = false;

 protected:
  void Start() override {
    Log::Info(who + " starts");
    player().background().Run<int>([who = who] {
      Log::Info(who + " on a worker");
      return 1;
    }, [this](int&) {
      Log::Info(who + " handed back");
      handedBack = true;
    });
  }
};

Chatter& AddChatter(Player& player, const std::string& who) {
  Chatter& chatter = player.CreateObject(who).AddComponent<Chatter>();
  chatter.who = who;
  return chatter;
}

void StepUntilHandedBack(std::vector<std::pair<Player*, Chatter*>> players) {
  for (int i = 0; i < 5000; ++i) {
    bool all = true;
    for (auto [player, chatter] : players) {
      player->Step();
      all = all && chatter->handedBack;
    }
    if (all) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "a job never came back";
}

std::vector<std::string> Of(const std::string& who) {
  return {who + " starts", who + " on a worker", who + " handed back"};
}

TEST(LogSinks, EachPlayerLogsToItsOwnSinkAndTheRestToTheProcesss) {
  ScopedLogCapture process;
  Lines sinkA, sinkB;
  Player a(std::make_unique<FixedStepClock>(0.01)), b(std::make_unique<FixedStepClock>(0.01));
  Player plain(std::make_unique<FixedStepClock>(0.01));  // no sink of its own
  a.SetLogSink(&sinkA);
  b.SetLogSink(&sinkB);
  Chatter& chatterA = AddChatter(a, "A");
  Chatter& chatterB = AddChatter(b, "B");
  Chatter& chatterC = AddChatter(plain, "C");
  StepUntilHandedBack({{&a, &chatterA}, {&b, &chatterB}, {&plain, &chatterC}});
  Log::Info("outside any player");

  EXPECT_EQ(sinkA.Get(), Of("A"));
  EXPECT_EQ(sinkB.Get(), Of("B"));
  std::vector<std::string> rest = Of("C");
  rest.push_back("outside any player");
  EXPECT_EQ(process.Lines(), rest);

  // Back to the process's sink when the player's is taken away.
  a.SetLogSink(nullptr);
  { StateScope inA(a.state()); Log::Warning("A again"); }
  EXPECT_EQ(sinkA.Get().size(), 3u);
  EXPECT_TRUE(process.Contains("A again"));
}

TEST(LogSinks, TwoTestPlayersAliveAtOnceEachCaptureTheirOwnLines) {
  Testing::TestPlayer first;
  Testing::TestPlayer second;
  Chatter& one = AddChatter(first.player(), "first");
  Chatter& two = AddChatter(second.player(), "second");
  StepUntilHandedBack({{&first.player(), &one}, {&second.player(), &two}});
  EXPECT_EQ(first.log().Lines(), Of("first"));
  EXPECT_EQ(second.log().Lines(), Of("second"));
}

}  // namespace
