// `LeaderBoardScreen`: the voting namespace's second, plain leaderboard: a ranked list of
// rows ("1. ", name, score) rebuilt from a `LeaderBoardModel` on each SetLeaderBoardScreen,
// with back and play-again buttons that only raise events. Nothing in the voting scene
// feeds it; whoever shows it raises SetLeaderBoardScreen. A scene component.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/ui/text.h"

namespace MotmSubmodule {

struct LeaderData {
  int Rank = 0;
  std::string Name;
  int Score = 0;
};

struct LeaderBoardModel {
  std::vector<LeaderData> LeaderDatas;
};

// One row's three texts.
class LeaderBoardRow final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::Text> Rank, UserName, Score;
};

class LeaderBoardScreen final : public Terrace::Component {
 public:
  Terrace::Event<> Back;
  Terrace::Event<> PlayAgain;
  Terrace::Event<const LeaderBoardModel&> SetLeaderBoardScreen;
  std::vector<LeaderData> leaderDatas;
  // Makes one row object under the holder (the scene's row template).
  std::function<LeaderBoardRow&(Terrace::GameObject& parent)> leaderBoardRow;
  Terrace::Weak<Terrace::GameObject> leaderBoardRowParent;

  void OnClickBack() { Back.Raise(); }
  void OnClickPlayAgain() { PlayAgain.Raise(); }

 protected:
  void Start() override;

 private:
  void Fill(const LeaderBoardModel& model);
};

}  // namespace MotmSubmodule
