// `LeaderboardScreen`: the voting leaderboard with its two tables, the player standings
// (players who won the most matches, on fixed rows) and the user standings (prediction
// scores, on the recycling list), the tab switch between them, the frosted cover over the
// user standings until the user consents, and the snack bar after the preferences popup
// closes. It fetches nothing itself: every showing asks the data fetcher, and the
// controller forwards the models. A scene component; the rows are their own components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/documents/voting/voting_data_model.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/task.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "voting/screens/game_screen.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

// What a ranking number counts: a fan's points, or how often a player was named the
// match's best.
enum class ScoreKind { Points, MvpAwards };

// The unit under a ranking number in a language ("es", "ca", "eu", "en"; Spanish otherwise),
// singular for 1: "puntos", "veces MVP", "points", "times MVP"...
std::string ScoreUnit(ScoreKind kind, int count, std::string_view languageCode);

// One user row's content.
struct UserScoreTableRowModel {
  std::string PlayerName;
  std::string Standing;
  bool IsBold = false;
  std::string Score;
};

// A user row: three texts, all bold for the user's own row and normal otherwise (rows
// are reused while scrolling).
class UserScoreTableRow final : public Terrace::Component {
 public:
  Terrace::Event<const UserScoreTableRowModel&> SetDataModel;
  Terrace::Weak<Terrace::Text> playerName, standing, score;
  Terrace::Weak<Terrace::Text> scoreUnit;  // "puntos" under the score, in the fan's language
  std::string languageCode;  // the fan's language; the screen sets it before each model
  Terrace::Vector4 highlight{1, 1, 1, 1};  // not used

  UserScoreTableRow();
};

// A player row: name, standing (its place among its siblings), wins and head shot, the
// placeholder until the dispatcher's picture map has it (asked again every 4 s).
class PlayerScoreTableRow final : public Terrace::Component {
 public:
  static constexpr float kHeadShotRetrySeconds = 4;

  Terrace::Event<const LeaderboardPlayerDetails&> SetDataModel;
  Terrace::Weak<Terrace::Text> playerName, standing, score;
  Terrace::Weak<Terrace::Text> scoreUnit;  // "veces MVP" under the wins, in the fan's language
  std::string languageCode;  // the fan's language; the screen sets it before each model
  Terrace::Weak<Terrace::RawImage> playerHeadShot;
  std::shared_ptr<Terrace::Texture> tempTexture;
  LeaderboardPlayerDetails currentModel;

  PlayerScoreTableRow();
  // Shows the head shot from the picture map; true when it was there.
  bool LoadHeadShot();

 private:
  Terrace::Task RetryHeadShot();
  Terrace::TaskId retry_{};
};

class LeaderboardScreen final : public GameScreen {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  static constexpr size_t kMostPlayerRows = 10;
  static constexpr size_t kRowsBeforeScrolling = 5;
  static constexpr float kSnackbarSeconds = 3;

  Terrace::Weak<Terrace::Image> selectionTabBg;
  Terrace::Weak<Terrace::Text> motmStandingText;
  Terrace::Weak<Terrace::Text> userscoreText;
  Terrace::Vector4 black{0.05f, 0.08f, 0.1f, 1};
  Terrace::Vector4 yellow{0.93f, 0.73f, 0.20f, 1};
  std::shared_ptr<Terrace::Sprite> motmSelected;
  std::shared_ptr<Terrace::Sprite> userscoresSelected;
  Terrace::Weak<Terrace::CanvasGroup> motmStandingTable;
  Terrace::Weak<Terrace::CanvasGroup> userscoresTable;
  Terrace::Weak<Terrace::GameObject> userscoreRowsParent;
  Terrace::Weak<Terrace::GameObject> playerscoreRowsParent;
  Terrace::Weak<Terrace::Button> settingsButton;
  Terrace::Weak<Terrace::CanvasGroup> snackbar;
  Terrace::Weak<Terrace::CanvasGroup> blur;
  Terrace::Weak<Terrace::Text> loading;
  Terrace::Weak<Terrace::RecyclingList> scroll;
  Terrace::Event<const LeaderboardModel&> UserDataReceived;
  Terrace::Event<const std::vector<LeaderboardPlayerDetails>&> PlayerDataReceived;
  bool isDataLoaded = false;
  LeaderboardModel leaderboardModel;

  void OnClickMoTM();
  void OnClickUserScore();
  void OnClickSettings();
  void SetActiveBlur(bool value);
  void CheckUserSharePrefrence();

  // The user rows of a model: the users of its first scores entry (none without one).
  static const std::vector<users>& UserRows(const LeaderboardModel& model);

 protected:
  void Start() override;

 private:
  void OnUserData(const LeaderboardModel& model);
  void OnPlayerData(const std::vector<LeaderboardPlayerDetails>& players);
  void FillUserRow(int index, Terrace::GameObject& row);
  // The language code of the record's language manager, "" without one.
  std::string FansLanguage() const;
  void ShowSnackbar();
  void HideSnackbar();
  void FadeLoading();
  void FadeSettings(Terrace::Button& button, float alpha);
  // The scroll view over a rows' holder: the holder's parent or grandparent.
  static Terrace::ScrollRect* ScrollOver(Terrace::GameObject* rows);
};

}  // namespace MotmSubmodule
