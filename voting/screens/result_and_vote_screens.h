// The screens the controllers open for a targets document, as they talk to them: the
// results screen (every match; raises CardClick for a match and says whether one is open
// now), the voting screen (one match, named by SetTargetName) and the season voting
// screen (the target whose gameId names it). Each receives every model through its
// events; their cards and wheels are built on top of these.
// Scene components and screens.
#pragma once

#include <optional>
#include <string>

#include "common/documents/voting/voting_data_model.h"
#include "engine/core/event.h"
#include "voting/screens/game_screen.h"

namespace MotmSubmodule {

class AllResultScreen : public GameScreen {
 public:
  Terrace::Event<const TargetsDataModel&> TargetDataModelReceived;
  Terrace::Event<const UserHistoryModel&> UserHistoryModelReceived;
  Terrace::Event<const std::string&> CardClick;      // a match card was tapped
  Terrace::Event<const std::string&> LiveGameFound;  // each match open now, per model
  bool isAtleastOneGameLive = false;
  std::optional<TargetsDataModel> currentModel;

  // Whether a match is open for voting at a time (ms since 1970 UTC).
  static bool IsLive(const targets& target, double nowMs);

 protected:
  void Awake() override;
};

class VotingScreen : public GameScreen {
 public:
  Terrace::Event<const TargetsDataModel&> TargetDataModelReceived;
  Terrace::Event<const UserHistoryModel&> UserHistoryModelReceived;
  std::string targetName;  // the match on this screen
  std::optional<TargetsDataModel> currentModel;
  std::optional<UserHistoryModel> userHistory;

  virtual void SetTargetName(const std::string& name) { targetName = name; }
  // The match of targetName in the last model, or nullptr.
  const targets* CurrentTarget() const;

 protected:
  void Awake() override;
};

class VotingScreenPots : public GameScreen {
 public:
  Terrace::Event<const TargetsDataModel&> TargetDataModelReceived;
  std::string gameID;      // the season target's gameId
  std::string targetName;  // its targetName, once a document names it
  std::optional<TargetsDataModel> targetDataModel;

  virtual void SetTargetName(const std::string& target);
  // The first target whose gameId is gameID in the last document, or nullptr.
  const targets* CurrentTarget() const;

 protected:
  void Awake() override;
};

}  // namespace MotmSubmodule
