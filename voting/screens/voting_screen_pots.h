// `VotingScreenPots`: the season vote. It lays the season target's candidates (the target
// whose gameId is "Player of the Season") on the twelve cards of the voting wheel, recycles
// them with one index as the wheel turns, recounts the votes a frame after each fill (the
// percentages show from the next document on) and posts the signed season vote on a worker
// thread to the game service. The season vote is local once made: the "pots" preference
// marks it for good on this device, sent or not. A scene component; CanvasControllerPots
// opens it and hands it every season document.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/documents/voting/voting_routes.h"
#include "common/documents/voting/voting_data_model.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/ui/canvas_group.h"
#include "voting/screens/game_screen.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

class LoadPlayerCarouselCardDataTrigger;
class PlayerCarouselCardView;

// The season target's gameId.
inline constexpr const char* kPlayerOfTheSeason = "Player of the Season";
// The season vote's path on the game service (the voting document does not name it).
// kSeasonVotePath: common/documents/voting/voting_routes.h.

class VotingScreenPots : public GameScreen {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  static constexpr float kSnackbarFadeSeconds = 0.25f;
  static constexpr int kFirstCurrentIndex = 6;

  Terrace::Weak<Terrace::GameObject> wheel;  // its children are the cards
  Terrace::Weak<Terrace::CanvasGroup> snackbarCG;
  Terrace::Weak<LoadPlayerCarouselCardDataTrigger> loadPlayerCarouselCardDataTrigger;
  std::vector<PlayerCarouselCardModel> PlayerCardData;  // the valid candidates, in response order
  std::vector<Terrace::Weak<PlayerCarouselCardView>> CarouselCards;
  Terrace::Event<const TargetsDataModel&> TargetDataModelReceived;
  bool loadingCardDataFirstTime = true;
  int currentIndex = 0;  // the one recycling index
  int previousTargetIndex = -1;
  std::string gameID;      // the season target's gameId
  std::string targetName;  // its targetName, once a document names it
  std::optional<TargetsDataModel> targetDataModel;
  int currentTargetIndex = -1;
  bool alreadyVoted = false;  // from the "pots" marker; never turned off again
  int badFields = 0;
  Terrace::Event<bool> VotingRequestComplete;
  int64_t totalVotes = 0;
  bool totalVotesReady = false;

  // gameID := target; with a document held, targetName := the name of its target.
  virtual void SetTargetName(const std::string& target);
  void OnShowScreen() override;
  void OnTargetDataModelReceived(const TargetsDataModel& model);
  void OnLoadPlayerCarouselCardDataTrigger(PlayerCarouselCardView& card);
  void OnVoted(const std::string& responseID);
  void PostDataToServer(const std::string& votedResponse, const std::string& target, Terrace::Event<bool>& onFinished);
  static std::string GetSHA512_Managed(const std::string& text_to_encrypt);
  // Sums the votes of the current target a frame later; no refill.
  void CacluateTotalVotes(const TargetsDataModel& model);
  void OnVotingRequestComplete(bool success);
  void ShowSnackBarMessage();
  void HideSnackBarMessage();
  // Opens the sponsor's page in the platform browser.
  void OnClickSponsor(const std::string& url);
  // The first target whose gameId is gameID in the last document, or nullptr.
  const targets* CurrentTarget() const;

 protected:
  void Start() override;
  void Update() override;

 private:
  int64_t pendingVotes_ = 0;
  int64_t recountFrame_ = -1;  // the frame of the last fill; -1: no recount pending
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace MotmSubmodule
