#include "penalty/game_logic.h"

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/physics/collider.h"
#include "engine/render/render_component.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "host/preference_keys.h"
#include "penalty/kit/camera_manager.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/goal_keeper.h"
#include "penalty/kit/shoot.h"
#include "penalty/kit/shot_auto_reset.h"
#include "penalty/kit/slow_motion.h"
#include "penalty/kit/wall.h"
#include "penalty/score_system.h"
#include "platform/digests.h"
#include "platform/preference_store.h"

namespace Penalty {

namespace Keys = Terrace::PrefKeys;
using Terrace::Log::Info;

std::vector<GameDifficultyLevel> BuildDifficultyLadder() {
  // The first shot is unguarded from straight in front; the keeper comes in at the second,
  // reaches level 2 at the fourth, and the wall stands from the sixth on; from the eighth
  // on the keeper gets better with every shot, so a long run meets its best.
  return {
      {0, false, false, 0, 0, 19, 20},    {0, true, false, -9, 9, 17, 17},   {1, true, false, -12, 12, 17, 20},
      {2, true, false, -13, 13, 17, 22},  {2, true, false, -15, 15, 17, 22}, {2, true, true, -20, 20, 17, 29},
      {2, true, true, -25, 25, 17, 35},   {2, true, true, -25, 25, 17, 35},
      // From the eighth shot on the keeper's level rises by one a shot, up to 12.
      {3, true, true, -25, 25, 17, 35},   {4, true, true, -25, 25, 17, 35},  {5, true, true, -25, 25, 17, 35},
      {6, true, true, -25, 25, 17, 35},   {7, true, true, -25, 25, 17, 35},  {8, true, true, -25, 25, 17, 35},
      {9, true, true, -25, 25, 17, 35},   {10, true, true, -25, 25, 17, 35}, {11, true, true, -25, 25, 17, 35},
      {12, true, true, -25, 25, 17, 35},
  };
}

GameLogic::GameLogic() : _gameDifficultyLevel(BuildDifficultyLadder()) {}

void GameLogic::Awake() {
  // The kit says when a shot is due: the first when its shooter starts, then each one
  // after the auto-reset's delay (a goal or the pause moves the ball, a miss keeps it).
  firstTurn_ = Shoot::EventFirstTurnDue().Subscribe([this] { Reset(true, true); });
  nextShot_ = ShotAutoReset::EventNextShotDue().Subscribe([this] {
    const ScoreSystem* score = game.score.Get();
    Reset(score ? score->shouldResetPositon : true, false);
  });
  ToggleGoalKeeper(false);
  _firstName.clear();
  _lastName.clear();
  _emailID.clear();
}

void GameLogic::Start() {
  if (auto* score = game.score.Get()) outOfLives_ = score->OutOfLives.Subscribe([this] { ChangeState(PanelType::GameOver); });
  StartCoroutine(StartAfterFirstFrame());
}

Terrace::Task GameLogic::StartAfterFirstFrame() {
  co_await Terrace::EndOfFrame{};
  stateChange_ = GameStateChange.Subscribe([this](PanelType type) { HandleGameChangeEvent(type); });
  if (auto* level = game.kit.keeperLevel.Get()) level->setLevel(initialGKLevel);
  SSO_TICKET = Keys::sso_ticket.Read(player().services().Get<Terrace::PreferenceStore>());
  LoadProfileInfo();
}

void GameLogic::LoadProfileInfo() {
  Info("Loading profile info");
  const auto& prefs = player().services().Get<Terrace::PreferenceStore>();
  _emailID = Keys::user_email.Read(prefs);
  _lastName = Keys::user_lastname.Read(prefs);
  _firstName = Keys::user_firstname.Read(prefs);
  SSO_TICKET = Keys::sso_ticket.Read(prefs);
  HandProfileDown();
  Info("Loading profile info");
}

void GameLogic::GenerateSessionID() {
  _sessionID = Terrace::NewUuidV4();
  HandProfileDown();
}

void GameLogic::HandProfileDown() {
  if (auto* score = game.score.Get()) score->SetProfile({_firstName, _lastName, _emailID, SSO_TICKET, _sessionID});
}

void GameLogic::HandleGameChangeEvent(PanelType panelType) {
  auto* score = game.score.Get();
  if (!score) return;
  if (panelType == PanelType::Main || panelType == PanelType::GameOver) score->SetShouldResetPosition(true);
  if (panelType == PanelType::Pause) score->SetShouldResetPosition(false);
}

GameDifficultyLevel GameLogic::GetGameDifficulty(int level) const {
  if (_gameDifficultyLevel.empty()) return {};
  if (level < 0) level = 0;
  if (static_cast<size_t>(level) >= _gameDifficultyLevel.size()) return _gameDifficultyLevel.back();
  return _gameDifficultyLevel[static_cast<size_t>(level)];
}

// Before every shot: tutorial hints, the score on a restart, the ladder row for the
// shots taken, the ball's spot (a new one, or the same one to retake a miss), the
// keeper, wall, slow motion and cameras back to their start.
void GameLogic::Reset(bool shouldRandomNewPos, bool gameRestart) {
  Shoot* shooter = game.kit.shooter.Get();
  ScoreSystem* score = game.score.Get();
  GoalDetermine* judge = game.kit.judge.Get();

  if (shooter && shooter->IsInTutorial() && score) {
    if (score->TutorialScore() == 2) {
      TutorialHint.Raise(1, "Anota en estas áreas \n para ganar una vida extra");
      if (judge) judge->SetCornerMarkersActive(true);
    } else if (score->TutorialScore() == 1) {
      TutorialHint.Raise(1, "Tira con efecto");
    }
  }
  if (gameRestart && score) score->ScoreReset();
  ShotPreparing.Raise();

  currentGameDifficulty = GetGameDifficulty(score ? score->ShotsCount() : 0);
  if (auto* level = game.kit.keeperLevel.Get()) level->setLevel(currentGameDifficulty._gkLevel);

  if (shooter) {
    if (shouldRandomNewPos) {
      shooter->reset(currentGameDifficulty._ballminXPosition, currentGameDifficulty._ballmaxXPosition,
                     currentGameDifficulty._ballminZPosition, currentGameDifficulty._ballmaxZPosition);
    } else {
      shooter->reset(shooter->BallPositionX(), shooter->BallPositionZ());
    }
  }

  if (auto* slow = game.kit.slowMotion.Get()) slow->reset();
  if (auto* fly = game.kit.keeperFly.Get()) fly->reset();
  if (auto* keeper = game.kit.keeper.Get()) keeper->reset();
  if (judge) judge->StopJudging();

  SetIsWallKick(currentGameDifficulty._isWall);
  if (game.kit.wall.Get()) SetIsWallKick(currentGameDifficulty._isWall);

  if (auto* rig = game.kit.cameras.Get()) rig->reset();
  ToggleGoalKeeper(currentGameDifficulty._showGK);
}

void GameLogic::SetIsWallKick(bool value) {
  _isWallKick = value;
  Wall* wall = game.kit.wall.Get();
  if (!wall) return;
  wall->SetIsWall(value);
  if (value) {
    const Shoot* shooter = game.kit.shooter.Get();
    wall->setWall(shooter ? Terrace::Vector3{shooter->BallPositionX(), 0, shooter->BallPositionZ()}
                          : Terrace::Vector3{0, 0, 0});
  }
}

void GameLogic::ToggleGoalKeeper(bool showGK) {
  Terrace::GameObject* keeper = GoalKeeperObject.Get();
  if (!keeper) return;
  for (auto* r : keeper->GetComponentsInChildren<Terrace::RenderComponent>(Terrace::IncludeInactive::Yes))
    r->SetEnabled(showGK);
  for (auto* c : keeper->GetComponentsInChildren<Terrace::Collider>(Terrace::IncludeInactive::Yes)) c->SetEnabled(showGK);
}

void GameLogic::OnDestroy() {
  firstTurn_.Cancel();
  nextShot_.Cancel();
  stateChange_.Cancel();
}

void GameLogic::OnApplicationFocus(bool hasFocus) {
  _gamePaused = !hasFocus;
  if (!hasFocus) ScoreSystem::StoreBestScore(player());
  Info(std::string("Application focus: ") + (hasFocus ? "true" : "false"));
}

void GameLogic::OnApplicationPause(bool paused) {
  _gamePaused = paused;
  if (paused) ScoreSystem::StoreBestScore(player());
  Info(std::string("Application pause: ") + (paused ? "true" : "false"));
}

void GameLogic::OnApplicationQuit() {
  ScoreSystem::StoreBestScore(player());
  Info("Application quit");
}

}  // namespace Penalty
