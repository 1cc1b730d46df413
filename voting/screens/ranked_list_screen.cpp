/*
 * Rebuilds the visible list of text rows from each model raised on SetLeaderBoardScreen. Start
 * subscribes first and then fills in two sample rows, which stay until a raised model replaces
 * them.
 */
#include "voting/screens/ranked_list_screen.h"

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"

namespace MotmSubmodule {

using namespace Terrace;

void LeaderBoardScreen::Start() {
  Keep(SetLeaderBoardScreen.Subscribe([this](const LeaderBoardModel& model) { Fill(model); }));
  Fill(LeaderBoardModel{{{1, "username1", 12}, {2, "username2", 12}}});
}

void LeaderBoardScreen::Fill(const LeaderBoardModel& model) {
  leaderDatas = model.LeaderDatas;
  GameObject* parent = leaderBoardRowParent.Get();
  if (!parent) return;
  // Old rows go even when no row factory is set; the list then stays empty while leaderDatas holds
  // the new data.
  for (Transform* child : parent->transform().Children()) player().Destroy(child->gameObject());
  if (!leaderBoardRow) return;
  for (const LeaderData& data : leaderDatas) {
    LeaderBoardRow& row = leaderBoardRow(*parent);
    if (Text* t = row.Rank.Get()) t->text = std::to_string(data.Rank) + ". ";
    if (Text* t = row.UserName.Get()) t->text = data.Name;
    if (Text* t = row.Score.Get()) t->text = std::to_string(data.Score);
  }
}

}  // namespace MotmSubmodule
