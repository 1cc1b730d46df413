/*
 * Runs the season vote's scene, which moves between a voting screen and instructions laid over it.
 * Start asks for two background pictures; their arrival, or CheckLoading if the loading cover is
 * still up by then, lifts the cover, asks for the data and enters the voting step. That step opens
 * the instructions on its first pass, and leaving them opens the voting screen on
 * kPlayerOfTheSeason. The latest data model is stored and raised on the voting screen when it
 * arrives and again when the screen is opened by name.
 */
#include "voting/screens/canvas_controller_pots.h"

#include "common/ui_kit/canvas_fade.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"
#include "platform/settings.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/screens/intro_screens.h"
#include "voting/screens/result_and_vote_screens.h"

namespace MotmSubmodule {

using namespace Terrace;
namespace Keys = Terrace::PrefKeys;

void HeadlineAreaPots::Start() { CloseMenuAtOnce(); }

void CanvasControllerPots::Start() {
  auto* prefs = player().services().Find<PreferenceStore>();
  // Any nonzero value makes the next voting step open the instructions, so they are shown anew
  // each time this scene starts; HideAllScreensExcept then writes 0.
  if (prefs) Keys::tutorial_complete.Write(*prefs, -1);

  DataDispatcher* dispatcher = parts.dispatcher.Get();
  if (dispatcher) {
    const Settings* settings = player().services().Find<Settings>();
    const std::string host = settings ? settings->contentHost : std::string();
    // Subscribed before the pictures are requested on the line below, so that even an immediate
    // answer finds its handler.
    Keep(dispatcher->BgDownloaded.Subscribe(
        [this](const std::array<std::shared_ptr<Texture>, 2>& pictures) { OnBackgroundsDownloaded(pictures); }));
    dispatcher->GetBgAndInstructionsTexture2DFromURL(host + bgTextureURL, host + instructionTextureURL);
    Keep(dispatcher->PotsDataModelReceived.Subscribe([this](const TargetsDataModel& m) { OnPotsDataModelReceived(m); }));
    Keep(dispatcher->UserModelReceived.Subscribe([this](const UserModel& m) { OnUserModelReceived(m); }));
  }
  if (HeadlineAreaPots* h = headlineArea.Get()) {
    Keep(h->MainBack.Subscribe([this] { OnClickBack(); }));
    Keep(h->MenuItemClick.Subscribe([this](int index) { OnMenuItemClick(index); }));
  }
  if (InstructionScreen* s = instructionScreen.Get())
    Keep(s->ExitInstruction.Subscribe([this] { OnShowVotingScreen(kPlayerOfTheSeason); }));
  if (VotingScreenPots* s = votingScreen.Get())
    Keep(s->HideScreenComplete.Subscribe([this] { OnVotingHideComplete(); }));

  InvokeRepeating(&CanvasControllerPots::RefreshData, kRefreshFirstSeconds, kRefreshSeconds);
  // The fallback for pictures that do not come: without it the cover would stay up, as otherwise
  // only OnBackgroundsDownloaded lifts it.
  Invoke(&CanvasControllerPots::CheckLoading, kCheckLoadingSeconds);
}

void CanvasControllerPots::Update() {
  if (player().input().GetKeyUp(KeyCode::Escape)) OnClickBack();
}

// The array follows the order of the request in Start: background first, instructions second. Data
// is asked for here as well as by the repeating timer, so the screen need not wait for the timer's
// first tick.
void CanvasControllerPots::OnBackgroundsDownloaded(const std::array<std::shared_ptr<Texture>, 2>& pictures) {
  if (CanvasGroup* l = loading.Get()) Ui::FadeGroup(*this, *l, 0, kLoadingFadeSeconds, GroupInput::Ignore);
  if (RawImage* b = bg.Get()) b->texture = pictures[0];
  if (RawImage* i = instructions.Get()) i->texture = pictures[1];
  if (DataFetcher* fetcher = parts.fetcher.Get()) fetcher->StartPots.Raise();
  HideAllScreensExcept(PotsScreen::Voting);
}

void CanvasControllerPots::CheckLoading() {
  CanvasGroup* l = loading.Get();
  // A cover at alpha 0 has already been lifted by the pictures' arrival, and nothing is left to
  // do. Otherwise the scene starts without them, with the same steps but no textures set.
  if (!l || l->alpha == 0) return;
  Ui::FadeGroup(*this, *l, 0, kLoadingFadeSeconds, GroupInput::Ignore);
  if (DataFetcher* fetcher = parts.fetcher.Get()) fetcher->StartPots.Raise();
  HideAllScreensExcept(PotsScreen::Voting);
  Log::Info("Unable to download bg image");
}

// The nested OnShowInstructionScreen comes back here with Instruction, which skips this block, so
// the recursion ends after one level. The outer call then records Voting, although the
// instructions are on top. A later voting pass reads 0 and hides them.
void CanvasControllerPots::HideAllScreensExcept(PotsScreen screen) {
  CancelInvoke(&CanvasControllerPots::RefreshLeaderBoardData);
  if (screen == PotsScreen::Voting) {
    auto* prefs = player().services().Find<PreferenceStore>();
    if (prefs && Keys::tutorial_complete.Read(*prefs) != 0) {
      OnShowInstructionScreen();
      Keys::tutorial_complete.Write(*prefs, 0);
    } else if (InstructionScreen* i = instructionScreen.Get()) {
      i->HideScreen.Raise();
    }
  }
  CurrentScreen = screen;
}

void CanvasControllerPots::OnShowVotingScreen() {
  HideAllScreensExcept(PotsScreen::Voting);
  if (VotingScreenPots* s = votingScreen.Get()) {
    s->gameObject().SetActive(true);
    s->ShowScreen.Raise();
  }
}

// The name goes in before the stored model is raised, so the screen knows its target when the data
// comes. A nonzero accepted mark for that name lays the instructions over the screen just opened.
void CanvasControllerPots::OnShowVotingScreen(const std::string& targetName) {
  OnShowVotingScreen();
  VotingScreenPots* screen = votingScreen.Get();
  if (screen) screen->SetTargetName(targetName);
  const auto* prefs = player().services().Find<PreferenceStore>();
  if (prefs && prefs->GetInt(Terrace::PrefKeys::VoteAcceptedKey(targetName), 0) != 0) OnShowInstructionScreen();
  if (screen && currentTargetsDataModel) screen->TargetDataModelReceived.Raise(*currentTargetsDataModel);
}

void CanvasControllerPots::OnShowInstructionScreen() {
  HideAllScreensExcept(PotsScreen::Instruction);
  if (InstructionScreen* s = instructionScreen.Get()) {
    s->gameObject().SetActive(true);
    s->ShowScreen.Raise();
  }
}

// Stored whichever screen is in front, because opening the voting screen by name raises it again.
void CanvasControllerPots::OnPotsDataModelReceived(const TargetsDataModel& model) {
  currentTargetsDataModel = model;
  if (CurrentScreen == PotsScreen::Instruction || CurrentScreen == PotsScreen::Voting) RefreshVotingScreenData();
}

void CanvasControllerPots::RefreshVotingScreenData() {
  if (VotingScreenPots* s = votingScreen.Get())
    if (currentTargetsDataModel) s->TargetDataModelReceived.Raise(*currentTargetsDataModel);
}

void CanvasControllerPots::RefreshData() {
  if (DataFetcher* fetcher = parts.fetcher.Get()) fetcher->StartPots.Raise();
}

void CanvasControllerPots::RefreshLeaderBoardData() {
  if (DataFetcher* fetcher = parts.fetcher.Get()) fetcher->LeaderBoardData.Raise();
}

void CanvasControllerPots::OnMenuItemClick(int index) {
  if (index == 1) {
    player().scenes().LoadScene(Build::kVotingHub);
  } else if (index == 0) {
    // Written before the scene is loaded, since the match scene's controller reads it in its
    // Start. There a nonzero mode leads to PostGameMode, so the match scene begins on the results
    // rather than on a current match.
    if (auto* prefs = player().services().Find<PreferenceStore>()) Keys::game_mode.Write(*prefs, 1);
    player().scenes().LoadScene(Build::kVotingMatch);
  }
}

void CanvasControllerPots::OnClickBack() { player().Quit(); }

// Switched off only when the screen reports that its hiding is complete, so the closing is not cut
// short; OnShowVotingScreen makes it active again.
void CanvasControllerPots::OnVotingHideComplete() {
  if (VotingScreenPots* s = votingScreen.Get()) s->gameObject().SetActive(false);
}

}  // namespace MotmSubmodule
