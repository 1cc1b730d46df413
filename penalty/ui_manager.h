// The penalty game's button actions and on-screen numbers: starting, restarting, pausing
// and leaving the game, opening the leaderboard, settings, tutorial and share panels; the
// score, best score and life indicator every frame; the life and tutorial pictures from
// the document; the goal message revealed and cleared; the tutorial hint hidden when a
// swipe begins. One per scene (`share`); it reads the kit through the scene's ShootingKit.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "penalty/penalty_parts.h"
#include "penalty/panel_type.h"
#include "penalty/share_card.h"

namespace Terrace {
class Image;
class Text;
}  // namespace Terrace

namespace Penalty {

// The club app's dispatcher activity that takes the player back from the game.
inline constexpr std::string_view kPenaltyDispatcherActivity = "com.quillon.kzqmvp.UnityDispatcherActivity";

class UIManager final : public Terrace::Component, public Terrace::SingleInstance<UIManager> {
 public:
  static UIManager* share() { return Instance(); }

  Terrace::Weak<Terrace::Text> ScoreText, GameOverScoreText, PauseScoreText, HighScoreText, shareScoreText,
      shareHighScoreText;
  std::array<std::shared_ptr<Terrace::Sprite>, 2> tutorialImages;
  Terrace::Weak<Terrace::Image> TutorialImage;  // the hint picture; its child "Text" the hint
  Terrace::Weak<Terrace::Image> PlayerLife;
  Terrace::Weak<Terrace::GameObject> GameOverPanel, GamePanel, LoadingTextObject;
  std::shared_ptr<Terrace::Texture> ShareTexture;
  Terrace::Weak<Terrace::Text> GoalResponseText;
  float fadeFactor = 1;
  ShareCardModel _shareCard;
  std::array<std::shared_ptr<Terrace::Sprite>, 4> lives;  // for 0 to 3 lives
  std::array<std::string, 4> livesURL;
  std::array<std::string, 2> tutorialURL;
  PenaltyParts game;  // handed over by the scene builder

  // Button actions.
  void StartGame();
  void RestartGame();
  void ExitToMenu();
  void PauseGame();
  void ResumeGame();
  void ViewLeaderBoard();
  void ViewGameSettings();
  void ViewTutorial();
  void ShareScore();
  void ExitGame();
  void OpenContestURL();
  // Back to the club's app by the host hand-off: the best score stored, no request left
  // behind (scene_id -1), then quitUnityActivity on the host's dispatcher activity.
  void LeaveToClubApp();
  // The tutorial's skip: a fresh game at once.
  void SkipTutorial();

  void DownloadImages();
  void AssignImages(const std::string& url);

  // The tutorial hint picture with picture `index` (0 straight, 1 curved) and a text.
  void ShowTutorialHint(int index, const std::string& text);
  void HideTutorialHint();
  // The hint picture shown again as it was (a tutorial taken up after the pause).
  void ShowTutorialImage();
  void ClearGoalResponse();
  // The goal message: revealed over 1 s unless the shot is in slow motion, cleared 1.5 s later.
  void OnGoalMessage(const std::string& message);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Click();
  void Raise(PanelType type);
  bool InTutorial() const;
  Terrace::Subscription configReady_, imageDone_, goalMessage_, swipe_, cornerScored_, hint_, shotPreparing_;
};

}  // namespace Penalty
