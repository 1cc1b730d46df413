// The two screens the controller opens for the match list, as it talks to them: the
// results screen (every match; raises CardClick for a match and says whether one is open
// now) and the voting screen (one match, named by SetTargetName). Each receives every
// model through its events; their cards and wheels are built on top of these.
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

}  // namespace MotmSubmodule
