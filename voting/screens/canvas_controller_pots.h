// The season-voting scene's controller and its reduced top bar. `CanvasControllerPots`
// lifts the loading overlay once the background and instruction pictures are in (or after
// 5 s), asks for the season feed every 2 s and hands each one to the season voting screen
// while it or the instructions are up; the back key leaves the player. `HeadlineAreaPots`
// is the bar with the back button and the two-entry menu. Scene components; the wheel and
// the vote are the voting screen's.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/documents/voting/voting_data_model.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "voting/screens/game_screen.h"
#include "voting/screens/menu_bar.h"
#include "voting/screens/motm_screen.h"
#include "voting/screens/voting_screen_pots.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

class InstructionScreen;

enum class PotsScreen { Instruction = 0, Voting = 1 };

class HeadlineAreaPots final : public MenuBar {
 public:
  Terrace::Weak<Terrace::Image> background;
  Terrace::Weak<Terrace::GameObject> backIcon;
  MotmScreen currentScreen = MotmScreen::Voting;

  void OnSetCurrentScreen(MotmScreen screen) { currentScreen = screen; }

 protected:
  void Start() override;
};

class CanvasControllerPots final : public Terrace::Component {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  static constexpr float kLoadingFadeSeconds = 1.25f;
  static constexpr float kRefreshFirstSeconds = 1;
  static constexpr float kRefreshSeconds = 2;
  static constexpr float kCheckLoadingSeconds = 5;

  Terrace::Weak<HeadlineAreaPots> headlineArea;
  Terrace::Weak<VotingScreenPots> votingScreen;
  Terrace::Weak<InstructionScreen> instructionScreen;
  Terrace::Weak<Terrace::CanvasGroup> loading;
  Terrace::Weak<Terrace::RawImage> bg;
  Terrace::Weak<Terrace::RawImage> instructions;
  std::optional<TargetsDataModel> currentTargetsDataModel;
  // Paths on the content host; the settings' content host is put in front at start.
  std::string bgTextureURL = "/ud/shared/trn/unity_sponsor_PoTS.png";
  std::string instructionTextureURL = "/ud/shared/trn/unity_instructions_PoTS.png";
  int v = 0;  // not used

  PotsScreen currentScreen() const { return CurrentScreen; }

  void OnShowVotingScreen(const std::string& targetName);
  void OnShowVotingScreen();
  void OnShowInstructionScreen();
  void HideAllScreensExcept(PotsScreen screen);
  void OnPotsDataModelReceived(const TargetsDataModel& model);
  void RefreshVotingScreenData();
  void RefreshData();
  void RefreshLeaderBoardData();
  void CheckLoading();
  void OnMenuItemClick(int index);
  void OnClickBack();
  void OnUserModelReceived(const UserModel&) {}
  void OnVotingHideComplete();

 protected:
  void Start() override;
  void Update() override;

 private:
  void OnBackgroundsDownloaded(const std::array<std::shared_ptr<Terrace::Texture>, 2>& pictures);
  PotsScreen CurrentScreen = PotsScreen::Voting;
};

}  // namespace MotmSubmodule
