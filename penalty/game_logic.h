// The penalty game's flow: the panel-type event GameStateChange, the difficulty ladder
// indexed by shots taken, the per-shot preparation of the scene (Reset), the goalkeeper's
// visibility, and the signed-in player's profile read from the host's preference keys.
// One per scene (`share`); it drives the shooting kit through the ShootingKit the scene
// builder hands it, and prepares a shot when the kit says one is due.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"
#include "engine/core/task.h"
#include "penalty/penalty_parts.h"
#include "penalty/panel_type.h"

namespace Penalty {

// One row of the ladder: the keeper's level and presence, the wall, and the ball spot's
// range in metres (placed at the negated values).
struct GameDifficultyLevel {
  int _gkLevel = 0;
  bool _showGK = false;
  bool _isWall = false;
  float _ballminXPosition = 0, _ballmaxXPosition = 0;
  float _ballminZPosition = 0, _ballmaxZPosition = 0;
};

// The ladder by shots taken; from the last row on, the last row applies.
std::vector<GameDifficultyLevel> BuildDifficultyLadder();

class GameLogic final : public Terrace::Component, public Terrace::SingleInstance<GameLogic> {
 public:
  static GameLogic* share() { return Instance(); }

  GameLogic();

  bool _enableWall = false;
  bool _gamePaused = false;
  std::string _sessionID;
  int initialGKLevel = 0;
  Terrace::Weak<Terrace::GameObject> GoalKeeperObject;
  std::string _firstName, _lastName, _emailID, SSO_TICKET;
  int highScoreFromUserProfile = 0;  // not filled
  Terrace::Event<PanelType> GameStateChange;
  // A tutorial hint for the shot being prepared: the picture's index and the text.
  Terrace::Event<int, const std::string&> TutorialHint;
  // A shot is being prepared (the UI clears the last goal message).
  Terrace::Event<> ShotPreparing;
  std::vector<GameDifficultyLevel> _gameDifficultyLevel;
  GameDifficultyLevel currentGameDifficulty;
  PenaltyParts game;  // handed over by the scene builder

  // The preparation of the next shot (see the comment in game_logic.cpp).
  void Reset(bool shouldRandomNewPos, bool gameRestart);
  GameDifficultyLevel GetGameDifficulty(int level) const;
  void ToggleGoalKeeper(bool showGK);
  void HandleGameChangeEvent(PanelType panelType);

  bool IsWallKick() const { return _isWallKick; }
  void SetIsWallKick(bool value);

  // Profile.
  void LoadProfileInfo();
  void GenerateSessionID();
  // The profile and session handed to the score system below.
  void HandProfileDown();
  const std::string& GetSessionID() const { return _sessionID; }
  const std::string& GetJanrainEmailID() const { return _emailID; }
  const std::string& GetFirstName() const { return _firstName; }
  const std::string& GetLastName() const { return _lastName; }
  const std::string& GetSSOTicket() const { return SSO_TICKET; }

  // Raises GameStateChange.
  void ChangeState(PanelType type) { GameStateChange.Raise(type); }

 protected:
  void Awake() override;
  void Start() override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  Terrace::Task StartAfterFirstFrame();
  bool _isWallKick = false;
  Terrace::Subscription stateChange_, firstTurn_, nextShot_, outOfLives_;
};

}  // namespace Penalty
