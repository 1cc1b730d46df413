// `VotingScreen`: one match's vote. It lays the match's valid candidates on the twelve
// cards of the voting wheel (recycling them as the wheel turns), recounts the votes a
// frame after each fill and fills again (so a stored vote shows at once), shows floored
// percentages once the user voted or voting closed, keeps the snackbar message, and posts
// the signed vote on a worker thread whose completion comes back on the frame loop. The
// voting state lives in the preference store. A scene component; the controller opens it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/documents/voting/vote_counts.h"
#include "common/documents/voting/voting_data_model.h"
#include "engine/anim/tween.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "voting/screens/game_screen.h"
#include "voting/screens/voting_parts.h"

namespace Terrace {
class Player;
}  // namespace Terrace

namespace MotmSubmodule {

class AllResultScreen;
class LoadPlayerCarouselCardDataTrigger;
class PlayerCarouselCardView;

// The vote's JSON body and the text its signature digests, for a given identity.
struct SignedVote {
  std::string body;
  std::string signedText;  // user name, e-mail, id, response, target, secret, ts
};
SignedVote BuildSignedVote(const std::string& userName, const std::string& email, const std::string& sessionId,
                           const std::string& votedResponse, const std::string& targetName, bool valid,
                           const std::string& secret, const std::string& ts);
// Posts a signed vote's JSON body to `url` on a worker thread, with the vote's time-out;
// `onFinished` hears the outcome on the frame loop (false without an HTTP client, on a
// failed request or a refusal), unless `alive` has gone by then. The event must outlive
// the request as long as `alive` does.
void PostSignedVote(Terrace::Player& player, const std::string& url, const std::string& body,
                    Terrace::Event<bool>& onFinished, const std::shared_ptr<bool>& alive);
// The whole percentage of `total` that `votes` make, rounded down in single precision;
// 0 while the total is 0.
int FlooredPercent(int64_t votes, int64_t total);
// A candidate's card written over an existing model: its player, its share of `totalVotes`
// (0 while that is not yet known, passed as 0) and whether the user has voted; its index
// and the user-vote mark reset.
void FillCard(PlayerCarouselCardModel& card, const responses& response, int64_t totalVotes, bool alreadyVoted);
// The card slot's model index in a fresh layout of n valid players; -1 for none.
int FirstLayoutModel(int slot, int n);

class VotingScreen : public GameScreen {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  static constexpr double kVoteTimeoutSeconds = 12;

  Terrace::Weak<Terrace::GameObject> wheel;  // its children are the cards
  Terrace::Weak<Terrace::Text> weekNumber;
  Terrace::Weak<Terrace::Text> snackBarText;
  Terrace::Weak<Terrace::CanvasGroup> snackbarCG;
  Terrace::Weak<LoadPlayerCarouselCardDataTrigger> loadPlayerCarouselCardDataTrigger;
  Terrace::Weak<Terrace::GameObject> carousel;  // the wheel's holder
  std::vector<PlayerCarouselCardModel> PlayerCardData;
  std::vector<Terrace::Weak<PlayerCarouselCardView>> CarouselCards;
  Terrace::Event<const TargetsDataModel&> TargetDataModelReceived;
  Terrace::Event<const UserHistoryModel&> UserHistoryModelReceived;
  bool loadingCardDataFirstTime = true;
  int currentIndex = 0;
  int backCurrentIndex = 0;
  int previousTargetIndex = -1;
  std::string gameID;
  std::string targetName;
  std::optional<TargetsDataModel> targetDataModel;
  int currentTargetIndex = -1;
  bool alreadyVoted = false;
  int badFields = 0;
  int totalNumberOfPlayers = 0;
  Terrace::Event<bool> VotingRequestComplete;
  int64_t totalVotes = 0;
  bool totalVotesReady = false;
  // The seconds since 1970 UTC the fill compares with the voting window (whole seconds
  // are taken); the clock unless a test sets it.
  std::function<double()> now;

  virtual void SetTargetName(const std::string& target);
  void OnShowScreen() override;
  void OnTargetDataModelReceived(const TargetsDataModel& model);
  void OnUserHistoryDataReceived(const UserHistoryModel& model);
  void OnLoadPlayerCarouselCardDataTrigger(PlayerCarouselCardView& card);
  void OnVoted(const std::string& responseID);
  void PostDataToServer(const std::string& votedResponse, const std::string& target, Terrace::Event<bool>& onFinished);
  static std::string GetSHA512_Managed(const std::string& text_to_encrypt);
  // Sums the votes of the match on show in `model` now; a frame later the sum becomes the
  // total and the screen fills again from the document it holds.
  void CacluateTotalVotes(const TargetsDataModel& model);
  void OnVotingRequestComplete(bool success);
  void ShowSnackBarMessage(const std::string& message);
  void HideSnackBarMessage();
  // The pending snackbar message: an appStrings field name, "" before the first fill.
  const std::string& PendingMessage() const { return pendingMessage_; }
  // The match on show in the last document, or nullptr.
  const targets* CurrentTarget() const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  // A vote the service accepted, and the votes its player had in the document on show.
  struct OwnVote {
    std::string target, response;
    int64_t before = 0;
  };
  void Hand(PlayerCarouselCardView& card, PlayerCarouselCardModel& model);
  // The fill, on the document held in `targetDataModel`: in place, so the refill every
  // frame copies no document and reuses the card models' storage.
  void Fill();
  void OnLanguageRefresh();
  void FadeSnackbar(float alpha);
  // The response the user's vote history records for the match on show; "" for none.
  std::string RecordedVote() const;
  // The model index of the user's own vote (the history's, else the one accepted from this
  // device); -1 for none.
  int PickIndex() const;
  bool WheelUntouched() const;
  // Adds the fan's accepted vote to a document that does not hold it yet.
  void CountOwnVote(targets& target) const;
  std::optional<UserHistoryModel> userHistory_;
  std::vector<OwnVote> posted_;     // votes on their way, oldest first
  std::optional<OwnVote> ownVote_;  // the last vote the service accepted
  bool laidOutOnPick_ = false;      // the first layout started on the user's pick
  std::string pendingMessage_;
  Terrace::Tween snackbarFade_;
  float snackbarTo_ = 0;
  int64_t pendingVotes_ = 0;  // the recount's sum, the total from the next frame on
  int64_t recountFrame_ = -1;  // the frame the recount was started in; -1 for none
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace MotmSubmodule
