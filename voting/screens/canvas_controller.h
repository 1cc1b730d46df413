// `CanvasController`: the match voting scene's controller. It owns which of the five
// screens is in front, wires the headline bar's controls to screen changes, forwards the
// data dispatcher's models to the screens, keeps the black cover up until the first
// pictures are in, and hands control back to the host app when the user leaves. It opens
// screens by type and holds no screen content. A scene component; it reaches the data
// side and the popups through the scene's record (voting_parts.h).
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "common/documents/voting/voting_data_model.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/font.h"
#include "voting/data/voting_images.h"
#include "voting/screens/motm_screen.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

class AllResultScreen;
class HeadlineArea;
class InstructionScreen;
class LeaderboardScreen;
class OnboardingScreen;
class RewardsScreen;
class VotingScreen;

class CanvasController final : public Terrace::Component,
                               public Terrace::SingleInstance<CanvasController> {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  static constexpr float kBlackLoadingFadeSeconds = 0.25f;
  // While the leaderboard is in front its data is asked again this often.
  static constexpr float kLeaderboardRefreshSeconds = 30;
  static constexpr float kPrizeAskDelaySeconds = 0.1f;
  // From closing one prize to showing the next (its fade-out takes 0.25 s).
  static constexpr float kPrizeGapSeconds = 0.5f;

  Terrace::Weak<HeadlineArea> headlineArea;
  Terrace::Weak<AllResultScreen> allresultScreen;
  Terrace::Weak<VotingScreen> votingScreen;
  Terrace::Weak<LeaderboardScreen> leaderboardScreen;
  Terrace::Weak<InstructionScreen> instructionScreen;
  Terrace::Weak<RewardsScreen> rewardsScreen;
  Terrace::Weak<Terrace::CanvasGroup> splashCG;  // not used
  std::shared_ptr<Terrace::Font> drovPredictorFont;
  Terrace::Weak<ServerLoadImage> bg;
  Terrace::Weak<ServerLoadImage> splash;  // not used
  Terrace::Weak<Terrace::CanvasGroup> blackLoading;
  Terrace::Weak<ServerLoadImage> bgSponsor;
  Terrace::Weak<OnboardingScreen> onboardingScreen;
  std::optional<TargetsDataModel> currentTargetsDataModel;
  std::optional<UserHistoryModel> userHistoryModel;
  int gameMode = 1;
  bool IsGameLive = false;                     // not read
  Terrace::Event<const std::string&> LiveGameFound;  // passed on from the results screen; not subscribed
  int v = 0;                                   // not used

  MotmScreen currentScreen() const { return CurrentScreen; }
  void SetCurrentScreen(MotmScreen screen);

  void OnShowVotingScreen(const std::string& targetName);
  void OnShowVotingScreen();
  void OnShowAllResultScreen();
  void OnShowLeaderboardScreen();
  void OnShowInstructionScreen();
  void OnShowRewardsScreen();
  void OnShowPredict();
  void OnShowPastGames();
  void OnClickLeftTab();
  void OnClickRightTab();
  void OnClickBack();
  void OnMenuItemClick(int index);
  void HideAllScreensExcept(MotmScreen screen);
  void HideLoading();
  void ForceHideBlackLoading();
  void RefreshData();
  void RefreshLeaderBoardData();
  void RefreshVotingScreenData();
  void OnVotingHideComplete();
  void OnAllResultHideComplete();
  void QuitUnityAndroid();
  void QuitUnity() { QuitUnityAndroid(); }

  void OnTargetDataModelReceived(const TargetsDataModel& model);
  void OnUserHistoryDataReceived(const UserHistoryModel& model);
  void OnLeaderboardModelReceived(const LeaderboardModel& leaderboardModel);
  void OnLeaderboardPlayerReceived(const std::vector<LeaderboardPlayerDetails>& leaderboardPlayers);
  void OnUserModelReceived(const UserModel& model);
  // A prize the service reports: shown once per match, when nothing lies over the screens.
  void OnUserPrizeReceived(const UserPrizes& prize);

 protected:
  void Start() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  void OnFirstConfig();
  void OnAllImagesDownloaded();
  void LiveGameMode();
  void PostGameMode();
  void RaiseSetCurrentScreen();
  bool ResultsReportLive() const;
  // Asks the service for the prizes of the closed matches the user voted on whose prize
  // has not been shown, once a scene and a moment after the match list (a refresh that
  // follows a stored list at once cancels every request in flight).
  void AskForPrizes(const TargetsDataModel& model);
  void SendPrizeAsks();
  void ShowNextPrize();

  MotmScreen CurrentScreen = MotmScreen::AllResult;
  bool configSeen_ = false;
  // The first run's instructions lie over the voting screen until the fan leaves them: the
  // voting screen's own opening (which passes through the same step) must not hide them.
  bool firstRunInstructions_ = false;
  // Prizes wait until the cover and the onboarding have gone.
  bool frontClear_ = false;
  std::set<std::string> prizesToAsk_;
  std::set<std::string> prizesAsked_;  // once a scene: a stored list and the network's name the same matches
  std::deque<UserPrizes> prizesToShow_;
};

}  // namespace MotmSubmodule
