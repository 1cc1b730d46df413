/*
 * Moves the match voting scene between its screens and feeds them data. A screen change passes
 * through HideAllScreensExcept, which asks the other screens to hide, records the new one and
 * tells the headline bar; usually Show then opens the new one. Start makes the subscriptions, and
 * once the pictures are in, ForceHideBlackLoading lifts the cover and lets gameMode choose the
 * first screen. Match lists and the user's history are stored as they arrive, so that a screen
 * opened later can be given them again. Prizes run on their own path: AskForPrizes collects names,
 * SendPrizeAsks requests them, OnUserPrizeReceived queues the answers and ShowNextPrize shows one
 * at a time.
 */
#include "voting/screens/canvas_controller.h"

#include <chrono>
#include <utility>

#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/canvas_fade.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/text.h"
#include "host/host_handoff.h"
#include "host/preference_keys.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/screens/headline_area.h"
#include "voting/screens/intro_screens.h"
#include "voting/screens/leaderboard_screen.h"
#include "voting/screens/preferences_popup.h"
#include "voting/screens/result_and_vote_screens.h"
#include "voting/screens/rewards.h"

namespace MotmSubmodule {

using namespace Terrace;
namespace Keys = Terrace::PrefKeys;

namespace {

// The object is made active before the event goes out, so that the screen's opening runs on a live
// object; the voting and results screens are switched off again once they have hidden.
template <class Screen>
void Show(const Weak<Screen>& screen) {
  if (Screen* s = screen.Get()) {
    s->gameObject().SetActive(true);
    s->ShowScreen.Raise();
  }
}

// Only asks the screen to hide. The object stays active meanwhile; for the voting and results
// screens, OnVotingHideComplete and OnAllResultHideComplete switch it off when the screen reports
// that it has finished.
template <class Screen>
void Hide(const Weak<Screen>& screen) {
  if (Screen* s = screen.Get()) s->HideScreen.Raise();
}

}  // namespace

// The field is set before the bar is told, so a handler that asks currentScreen() during the event
// gets the new screen. A missing bar does not stop the change.
void CanvasController::SetCurrentScreen(MotmScreen screen) {
  CurrentScreen = screen;
  if (HeadlineArea* headline = headlineArea.Get()) headline->SetCurrentScreen.Raise(screen);
}

// Sends the bar the current screen again without changing it; the two opening modes end with this,
// after all their screen changes.
void CanvasController::RaiseSetCurrentScreen() {
  if (HeadlineArea* headline = headlineArea.Get()) headline->SetCurrentScreen.Raise(CurrentScreen);
}

void CanvasController::Start() {
  // 1. One font for the whole voting canvas.
  if (drovPredictorFont)
    for (Text* text : gameObject().GetComponentsInChildren<Text>(IncludeInactive::Yes))
      if (text->font != drovPredictorFont) text->font = drovPredictorFont;

  // The results screen below tells of a live match; the controller passes it on.
  if (AllResultScreen* results = allresultScreen.Get())
    Keep(results->LiveGameFound.Subscribe([this](const std::string& target) { LiveGameFound.Raise(target); }));

  // 2. The dispatcher's models.
  if (DataDispatcher* d = parts.dispatcher.Get()) {
    Keep(d->TargetDataModelReceived.Subscribe([this](const TargetsDataModel& m) { OnTargetDataModelReceived(m); }));
    Keep(d->UserHistoryModelReceived.Subscribe([this](const UserHistoryModel& m) { OnUserHistoryDataReceived(m); }));
    Keep(d->LeaderBoardModelReceived.Subscribe([this](const LeaderboardModel& m) { OnLeaderboardModelReceived(m); }));
    Keep(d->LeaderBoardPlayersReceived.Subscribe(
        [this](const std::vector<LeaderboardPlayerDetails>& p) { OnLeaderboardPlayerReceived(p); }));
    Keep(d->UserModelReceived.Subscribe([this](const UserModel& m) { OnUserModelReceived(m); }));
    Keep(d->UserPrizesModelReceived.Subscribe([this](const UserPrizes& p) { OnUserPrizeReceived(p); }));
  }
  if (PrizePopupView* popup = parts.prizePopup.Get()) {
    // The next prize a moment after this one has faded (the fade's end resets the picture).
    Keep(popup->PrizePopupHideComplete.Subscribe([this] {
      // Dropping a call that is still pending keeps a single one in the queue, so the gap is
      // counted from the latest closing.
      CancelInvoke(&CanvasController::ShowNextPrize);
      Invoke(&CanvasController::ShowNextPrize, kPrizeGapSeconds);
    }));
  }

  // 3. The headline bar's controls.
  if (HeadlineArea* h = headlineArea.Get()) {
    Keep(h->LeftTab.Subscribe([this] { OnClickLeftTab(); }));
    Keep(h->RightTab.Subscribe([this] { OnClickRightTab(); }));
    Keep(h->MainBack.Subscribe([this] { OnClickBack(); }));
    Keep(h->MenuItemClick.Subscribe([this](int index) { OnMenuItemClick(index); }));
    Keep(h->AllResults.Subscribe([this] { OnShowAllResultScreen(); }));
    h->BindLeaderboard([this] { OnShowLeaderboardScreen(); });
    Keep(h->Rewards.Subscribe([this] { OnShowRewardsScreen(); }));
    Keep(h->PastGames.Subscribe([this] { OnShowPastGames(); }));
    Keep(h->Predict.Subscribe([this] { OnShowPredict(); }));
  }

  // 4. The screens' own ways onward.
  if (InstructionScreen* s = instructionScreen.Get()) Keep(s->ExitInstruction.Subscribe([this] {
    // Must be cleared before the voting screen opens: HideAllScreensExcept(Voting) hides the
    // instructions only while this flag is false, so in the other order they would stay on top.
    firstRunInstructions_ = false;
    OnShowVotingScreen();
  }));
  if (AllResultScreen* s = allresultScreen.Get()) {
    Keep(s->CardClick.Subscribe([this](const std::string& target) { OnShowVotingScreen(target); }));
    Keep(s->HideScreenComplete.Subscribe([this] { OnAllResultHideComplete(); }));
  }
  if (VotingScreen* s = votingScreen.Get()) Keep(s->HideScreenComplete.Subscribe([this] { OnVotingHideComplete(); }));
  if (OnboardingScreen* s = onboardingScreen.Get()) Keep(s->HideScreenComplete.Subscribe([this] {
    // Prizes that came in during the onboarding are still queued, because ShowNextPrize returns
    // while this flag is false. The call after it starts them; without it they would wait for
    // another prize to arrive.
    frontClear_ = true;
    ShowNextPrize();
  }));

  // 5. The first document.
  if (Config* config = Config::Instance()) Keep(config->ConfigReady.Subscribe([this] { OnFirstConfig(); }));

  // 6. Consent: the popup edits share_data.
  auto* prefs = player().services().Find<PreferenceStore>();
  if (prefs) Keys::share_data.Write(*prefs, 1);
  if (PrefrencesPopUpScreen* popup = parts.preferencesPopup.Get()) popup->Init(std::string(Keys::share_data.name));

  // 7.
  HideAllScreensExcept(MotmScreen::AllResult);

  // 8. The cover lifts once the first pictures are in.
  if (ImageDownloader* downloader = ImageDownloader::Instance())
    Keep(downloader->AllImagesDownloaded.Subscribe([this] { OnAllImagesDownloaded(); }));

  // 9.
  gameMode = prefs ? Keys::game_mode.Read(*prefs) : Keys::game_mode.fallback;
}

// Takes up the document once. A further ConfigReady is only logged, so the picture count is not
// set again and the sponsor downloads are not started a second time.
void CanvasController::OnFirstConfig() {
  if (configSeen_) {
    Log::Info("Config already received");
    return;
  }
  configSeen_ = true;
  const Motm& motm = Config::Instance()->Model().motm;
  ImageDownloader* downloader = ImageDownloader::Instance();
  // The downloader waits for the document's count before it reports all pictures in.
  if (downloader) downloader->TotalImages = motm.totalNumberOfImages;
  if (HeadlineArea* h = headlineArea.Get())
    if (ServerLoadImage* s = h->sponsor.Get()) s->SetImageURL(motm.sponsorImage);
  if (InstructionScreen* i = instructionScreen.Get())
    if (ServerLoadImage* s = i->instructionSponsor.Get()) s->SetImageURL(motm.sponsorImageInstructions);
  if (downloader) {
    StartCoroutine(downloader->GetTexture2DFromURL(motm.sponsorImage));
    StartCoroutine(downloader->GetTexture2DFromURL(motm.sponsorImageInstructions));
  }
  if (ServerLoadImage* b = bg.Get()) b->SetAssetUrl(motm.background);
  if (ServerLoadImage* s = bgSponsor.Get()) s->SetImageURL(motm.sponsorImage);
}

// The way from the cover to the first screen: ForceHideBlackLoading starts the fade and calls
// HideLoading, which goes on to LiveGameMode or PostGameMode.
void CanvasController::OnAllImagesDownloaded() {
  if (ServerLoadImage* b = bg.Get())
    if (Config* config = Config::Instance()) b->SetAssetUrl(config->Model().motm.background);
  ForceHideBlackLoading();
}

// Hides what must not stay beside `screen` and records it as current, but does not open it; that
// is left to the caller. Calling it twice for the same screen is normal, since several callers do
// so before an OnShow method does it again.
void CanvasController::HideAllScreensExcept(MotmScreen screen) {
  // The leaderboard's repeating request lives only while that screen is in front; a change to any
  // other screen ends it here.
  if (screen != MotmScreen::Leaderboard) CancelInvoke(&CanvasController::RefreshLeaderBoardData);
  switch (screen) {
    case MotmScreen::Instruction:
      // The voting screen is left alone because the instructions lie over it and it must still be
      // there when they close.
      Hide(allresultScreen), Hide(leaderboardScreen);
      break;
    case MotmScreen::Voting: {
      Hide(allresultScreen), Hide(leaderboardScreen), Hide(rewardsScreen);
      auto* prefs = player().services().Find<PreferenceStore>();
      // Nonzero means that the instructions are still to be shown, whatever the key's name
      // suggests; the 0 written below makes this happen once. In LiveGameMode the first pass opens
      // them and sets the flag, and the second pass, through OnShowVotingScreen, reads 0, finds
      // the flag set and leaves them open.
      if (prefs && Keys::tutorial_complete.Read(*prefs) != 0) {
        OnShowInstructionScreen();  // lies over the voting screen
        Keys::tutorial_complete.Write(*prefs, 0);
        firstRunInstructions_ = true;
      } else if (!firstRunInstructions_) {
        Hide(instructionScreen);
      }
      break;
    }
    case MotmScreen::AllResult:
      firstRunInstructions_ = false;
      Hide(votingScreen), Hide(leaderboardScreen), Hide(instructionScreen), Hide(rewardsScreen);
      break;
    case MotmScreen::Leaderboard:
      firstRunInstructions_ = false;
      Hide(allresultScreen), Hide(votingScreen), Hide(instructionScreen), Hide(rewardsScreen);
      break;
    case MotmScreen::Rewards:
      firstRunInstructions_ = false;
      Hide(votingScreen), Hide(leaderboardScreen), Hide(instructionScreen), Hide(allresultScreen);
      break;
  }
  // Runs after the nested OnShowInstructionScreen above, which has set the current screen to
  // Instruction. On a first run the recorded screen therefore ends as Voting, although the
  // instructions are on top.
  SetCurrentScreen(screen);
}

void CanvasController::OnShowVotingScreen() {
  HideAllScreensExcept(MotmScreen::Voting);
  Show(votingScreen);
}

// Opens the voting screen on one match. The name is set before the stored match list is raised, so
// the screen already knows its match when the list reaches it. A nonzero accepted mark for that
// match puts the instructions on top, and the current screen is then Instruction; a match without
// a mark reads as 0 and gets none.
void CanvasController::OnShowVotingScreen(const std::string& targetName) {
  HideAllScreensExcept(MotmScreen::Voting);
  Show(votingScreen);
  VotingScreen* screen = votingScreen.Get();
  if (screen) screen->SetTargetName(targetName);
  const auto* prefs = player().services().Find<PreferenceStore>();
  if (prefs && prefs->GetInt(Terrace::PrefKeys::VoteAcceptedKey(targetName), 0) != 0) OnShowInstructionScreen();
  if (screen && currentTargetsDataModel) screen->TargetDataModelReceived.Raise(*currentTargetsDataModel);
}

void CanvasController::OnShowAllResultScreen() {
  HideAllScreensExcept(MotmScreen::AllResult);
  Show(allresultScreen);
}

void CanvasController::OnShowLeaderboardScreen() {
  HideAllScreensExcept(MotmScreen::Leaderboard);
  Show(leaderboardScreen);
  // Opening the leaderboard does not pass through the cancel in HideAllScreensExcept, so a second
  // opening would otherwise add another timer. The first repeat comes after 30 seconds, not at
  // once.
  CancelInvoke(&CanvasController::RefreshLeaderBoardData);
  InvokeRepeating(&CanvasController::RefreshLeaderBoardData, kLeaderboardRefreshSeconds, kLeaderboardRefreshSeconds);
}

void CanvasController::OnShowInstructionScreen() {
  HideAllScreensExcept(MotmScreen::Instruction);
  Show(instructionScreen);
}

void CanvasController::OnShowRewardsScreen() {
  HideAllScreensExcept(MotmScreen::Rewards);
  Show(rewardsScreen);
}

// Without a current match there is nothing to predict on, so the press is ignored and the present
// screen stays.
void CanvasController::OnShowPredict() {
  const auto* prefs = player().services().Find<PreferenceStore>();
  const std::string game = prefs ? Keys::current_game.Read(*prefs) : std::string();
  if (game.empty()) return;
  HideAllScreensExcept(MotmScreen::Voting);
  OnShowVotingScreen(game);
}

void CanvasController::OnShowPastGames() { HideAllScreensExcept(MotmScreen::AllResult); }

// The tabs stand for the two main screens that are not in front. From voting, left is the results
// and right the leaderboard; from the results, left is voting and right the leaderboard; from the
// leaderboard, left is voting and right the results. On the instructions and rewards both do
// nothing. Voting opens here without a name, so no new match is set.
void CanvasController::OnClickLeftTab() {
  switch (CurrentScreen) {
    case MotmScreen::Voting: OnShowAllResultScreen(); break;
    case MotmScreen::AllResult:
    case MotmScreen::Leaderboard: OnShowVotingScreen(); break;
    default: break;
  }
}

void CanvasController::OnClickRightTab() {
  switch (CurrentScreen) {
    case MotmScreen::Voting:
    case MotmScreen::AllResult: OnShowLeaderboardScreen(); break;
    case MotmScreen::Leaderboard: OnShowAllResultScreen(); break;
    default: break;
  }
}

// The bar's back goes one step at a time, from voting to the results and from there to the host
// app, and does nothing on other screens. The back key in Update leaves at once instead.
void CanvasController::OnClickBack() {
  if (CurrentScreen == MotmScreen::Voting) OnShowAllResultScreen();
  else if (CurrentScreen == MotmScreen::AllResult) QuitUnityAndroid();
}

void CanvasController::OnMenuItemClick(int index) {
  if (index == 0) player().scenes().LoadScene(4);
  if (index == 1) player().scenes().LoadScene(5);
}

// The first screen is chosen as soon as the fade starts, so it is already being set up under the
// cover while that clears.
void CanvasController::ForceHideBlackLoading() {
  CancelInvoke(&CanvasController::ForceHideBlackLoading);
  if (CanvasGroup* cover = blackLoading.Get())
    Ui::FadeGroup(*this, *cover, 0, kBlackLoadingFadeSeconds, GroupInput::Ignore);
  HideLoading();
}

void CanvasController::HideLoading() {
  if (gameMode != 0) PostGameMode();
  else LiveGameMode();
}

// Opens on the current match if one is stored, else on the results. With no onboarding screen
// nothing will report its end, so prizes are released here at once.
void CanvasController::LiveGameMode() {
  if (OnboardingScreen* onboarding = onboardingScreen.Get()) onboarding->StartOnboarding();
  else frontClear_ = true;
  const auto* prefs = player().services().Find<PreferenceStore>();
  const std::string game = prefs ? Keys::current_game.Read(*prefs) : std::string();
  if (!game.empty()) {
    if (VotingScreen* screen = votingScreen.Get()) screen->SetTargetName(game);
    HideAllScreensExcept(MotmScreen::Voting);
    OnShowVotingScreen(game);
  } else {
    HideAllScreensExcept(MotmScreen::AllResult);
  }
  RaiseSetCurrentScreen();
}

void CanvasController::PostGameMode() {
  if (OnboardingScreen* onboarding = onboardingScreen.Get()) onboarding->StartOnboarding();
  else frontClear_ = true;
  HideAllScreensExcept(MotmScreen::AllResult);
  RaiseSetCurrentScreen();
}

void CanvasController::RefreshData() {
  if (DataFetcher* fetcher = parts.fetcher.Get()) fetcher->StartMoTM.Raise();
  Log::Info("Refresing Data");
}

void CanvasController::RefreshLeaderBoardData() {
  if (DataFetcher* fetcher = parts.fetcher.Get()) fetcher->LeaderBoardData.Raise();
}

// Gives the voting screen the stored models again. Either may still be empty if its first answer
// has not come, and is then left out.
void CanvasController::RefreshVotingScreenData() {
  Log::Info("Refreshing Voting Screen Data");
  VotingScreen* screen = votingScreen.Get();
  if (!screen) return;
  if (userHistoryModel) screen->UserHistoryModelReceived.Raise(*userHistoryModel);
  if (currentTargetsDataModel) screen->TargetDataModelReceived.Raise(*currentTargetsDataModel);
}

void CanvasController::OnVotingHideComplete() {
  if (VotingScreen* s = votingScreen.Get()) s->gameObject().SetActive(false);
}

void CanvasController::OnAllResultHideComplete() {
  if (AllResultScreen* s = allresultScreen.Get()) s->gameObject().SetActive(false);
}

void CanvasController::QuitUnityAndroid() { HostHandOff(player(), kVotingDispatcherActivity); }

bool CanvasController::ResultsReportLive() const {
  const AllResultScreen* results = allresultScreen.Get();
  return results && results->isAtleastOneGameLive;
}

// The results screen gets the list first, because ResultsReportLive then reads that screen's own
// flag. If it is set while voting or the instructions are in front, the results open.
void CanvasController::OnTargetDataModelReceived(const TargetsDataModel& model) {
  currentTargetsDataModel = model;
  AskForPrizes(model);
  AllResultScreen* results = allresultScreen.Get();
  if (CurrentScreen == MotmScreen::Instruction || CurrentScreen == MotmScreen::Voting) {
    if (results) results->TargetDataModelReceived.Raise(model);
    if (ResultsReportLive()) {
      IsGameLive = false;
      OnShowAllResultScreen();
      RaiseSetCurrentScreen();
      if (results) results->TargetDataModelReceived.Raise(model);
    } else {
      RefreshVotingScreenData();
    }
  }
  // Tested afresh, not as an else: when the block above has just moved to the results,
  // CurrentScreen has changed and this runs in the same call. With the leaderboard or rewards in
  // front neither block runs, and the list is only stored and searched for prizes.
  if (CurrentScreen == MotmScreen::AllResult) {
    IsGameLive = false;
    if (HeadlineArea* h = headlineArea.Get()) h->SetCurrentScreen.Raise(MotmScreen::AllResult);
    if (results) results->TargetDataModelReceived.Raise(model);
  }
}

// The history is kept even when there is no voting screen to tell, as AskForPrizes also looks in
// it for votes.
void CanvasController::OnUserHistoryDataReceived(const UserHistoryModel& model) {
  userHistoryModel = model;
  VotingScreen* screen = votingScreen.Get();
  if (!screen) return;
  if (currentTargetsDataModel) screen->TargetDataModelReceived.Raise(*currentTargetsDataModel);
  screen->UserHistoryModelReceived.Raise(model);
}

void CanvasController::OnLeaderboardModelReceived(const LeaderboardModel& leaderboardModel) {
  if (LeaderboardScreen* s = leaderboardScreen.Get()) s->UserDataReceived.Raise(leaderboardModel);
}

void CanvasController::OnLeaderboardPlayerReceived(const std::vector<LeaderboardPlayerDetails>& leaderboardPlayers) {
  if (LeaderboardScreen* s = leaderboardScreen.Get()) s->PlayerDataReceived.Raise(leaderboardPlayers);
}

void CanvasController::OnUserModelReceived(const UserModel& model) {
  if (HeadlineArea* h = headlineArea.Get()) h->SetUserModel.Raise(model);
}

// Collects the matches worth asking about and sends nothing itself. A match is skipped while its
// end time, in milliseconds since the epoch, is later than now, so one ending exactly now counts
// as closed.
void CanvasController::AskForPrizes(const TargetsDataModel& model) {
  DataFetcher* fetcher = parts.fetcher.Get();
  const auto* prefs = player().services().Find<PreferenceStore>();
  if (!fetcher || !prefs) return;
  const double nowMs = static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  for (const targets& target : model.targets) {
    const std::string& name = target.targetName;
    if (name.empty() || target.endTime > nowMs || prizesAsked_.contains(name)) continue;
    if (prefs->GetInt(Keys::PrizeShownKey(name), 0) == 1) continue;
    // Either local trace counts as a vote: stored vote text, or a stored 0 under the match name.
    // Failing both, a score in the user's history will do, if the history has arrived.
    bool voted = !prefs->GetString(Keys::VoteKey(name), std::string(Keys::kVoteFallback)).empty() ||
                 prefs->GetInt(name, Keys::kVoteAcceptedFallback) == 0;
    if (!voted && userHistoryModel)
      for (const UserHistory::Scores& s : userHistoryModel->scores) voted = voted || s.targetName == name;
    if (voted) prizesToAsk_.insert(name);
  }
  if (!prizesToAsk_.empty()) {
    // Each list that leaves names waiting restarts the delay. Two lists 0.05 s apart thus lead to
    // one sending, 0.1 s after the second, with the names of both merged in the set.
    CancelInvoke(&CanvasController::SendPrizeAsks);
    Invoke(&CanvasController::SendPrizeAsks, kPrizeAskDelaySeconds);
  }
}

void CanvasController::SendPrizeAsks() {
  DataFetcher* fetcher = parts.fetcher.Get();
  // The member set is emptied before the loop, which walks the old contents; a handler that adds
  // names during Raise cannot disturb the iteration. A name counts as asked only from here on, so
  // a match not yet known as voted can still be picked up from a later list.
  for (const std::string& name : std::exchange(prizesToAsk_, {})) {
    prizesAsked_.insert(name);
    if (fetcher) fetcher->GetUserPrizes.Raise(name);
  }
}

// Drops answers without a match or picture, those already shown and those already waiting, so one
// match cannot stand in the queue twice.
void CanvasController::OnUserPrizeReceived(const UserPrizes& prize) {
  const auto* prefs = player().services().Find<PreferenceStore>();
  if (prize.target.empty() || prize.prizeUrl.empty()) return;
  if (prefs && prefs->GetInt(Keys::PrizeShownKey(prize.target), 0) == 1) return;
  for (const UserPrizes& waiting : prizesToShow_)
    if (waiting.target == prize.target) return;
  prizesToShow_.push_back(prize);
  ShowNextPrize();
}

// Reached from a new prize, from the end of the onboarding and from the pause after a closed
// popup. If the way is not clear it just returns and the queue keeps its order.
void CanvasController::ShowNextPrize() {
  PrizePopupView* popup = parts.prizePopup.Get();
  if (!frontClear_ || !popup || popup->Showing() || prizesToShow_.empty()) return;
  // A copy, since pop_front destroys the element that front() refers to.
  const UserPrizes prize = prizesToShow_.front();
  prizesToShow_.pop_front();
  // Marked when the popup opens, not when it closes: a repeated answer that arrives while the
  // prize is on screen is then dropped, although it has left the queue.
  if (auto* prefs = player().services().Find<PreferenceStore>()) prefs->SetInt(Keys::PrizeShownKey(prize.target), 1);
  // The match by its title in the list (in the fan's language), else by its name.
  std::string match = prize.target;
  if (currentTargetsDataModel)
    for (const targets& t : currentTargetsDataModel->targets)
      if (t.targetName == prize.target && !t.metaData.title.empty()) match = t.metaData.title;
  popup->ShowPrize(prize, match);
}

void CanvasController::Update() {
  // The back key leaves the feature from any screen. Read once a frame: a physics step
  // may run twice in a frame or not at all, and the release must count exactly once.
  if (player().input().GetKeyUp(KeyCode::Escape)) QuitUnityAndroid();
}

// The rewards screen is not told of changes by an event; the results screen's flag is copied to it
// on every physics step, and is false when there is no results screen.
void CanvasController::FixedUpdate() {
  if (RewardsScreen* rewards = rewardsScreen.Get()) rewards->ShowPrizes = ResultsReportLive();
}

}  // namespace MotmSubmodule
