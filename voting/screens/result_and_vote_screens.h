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
#include "voting/screens/voting_screen.h"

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
  // Told when the voting screen's vote was accepted; nothing to do here.
  void OnVotingRequestComplte(bool) {}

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
