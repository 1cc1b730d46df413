// The penalty leaderboard: `UIScrollController`, which fetches the all-time or this
// month's list from the configuration's endpoint and fills the recycling list's rows with
// rank, name and score. A component of the leaderboard panel; it starts the first time the
// panel shows. The document's records are shared with the service (leaderboard_records.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/documents/penalty/leaderboard_records.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/task.h"
#include "engine/core/task_scheduler.h"

namespace Terrace {
class Button;
class GameObject;
class RecyclingList;
}  // namespace Terrace

namespace Penalty {

// The list's URL: the endpoint, with "_monthly" appended to the whole URL for the month.
std::string LeaderboardUrl(std::string_view endpoint, bool monthly);
// A row's name text: "N. first second" (further words dropped) or "N. word". A name of
// nothing but '#' and blanks is a player who was not signed in ("# ###", from the
// profile's defaults): "N. " + guestLabel.
std::string LeaderboardRowName(int index, std::string_view userName, std::string_view guestLabel);

class UIScrollController final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::RecyclingList> scroll;
  int count = 100;  // not read
  LeaderBoardData leaderBoardData;
  Terrace::Weak<Terrace::Button> AllTime;
  Terrace::Weak<Terrace::Button> Monthly;

  void DownloadAllTimeLeaderBoard();
  void DownloadMonthlyLeaderBoard();
  Terrace::Task DownloadLeaderBoardData(bool ismonthly);
  // Fills one row: its first child's text is the name, that child's first child the score.
  void FillRow(int index, Terrace::GameObject& row);

 protected:
  void Start() override;

 private:
  void ShowTab(Terrace::Button* active, Terrace::Button* inactive);
  void SetLoadingText(bool visible);
  // The loading text's words ("Cargando...", or why the list did not come).
  void SetLoadingWords(const std::string& words);
  Terrace::TaskId fetch_ = 0;
  std::string guestLabel_ = "Invitado";  // in the fan's language from the first fetch on
};

}  // namespace Penalty
