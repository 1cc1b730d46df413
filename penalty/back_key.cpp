/*
 * Watches for the key every frame and picks one action, first by the loading state and then by the
 * panel shown, leaving the work to UIManager or a panel request.
 */
#include "penalty/back_key.h"

#include "engine/core/input.h"
#include "engine/core/player.h"
#include "penalty/mediater.h"
#include "penalty/panels.h"
#include "penalty/ui_manager.h"

namespace Penalty {

void BackKey::Update() {
  // Acts on release, so holding the key down gives a single action.
  if (player().input().GetKeyUp(Terrace::KeyCode::Escape)) OnBack();
}

void BackKey::OnBack() {
  UIManager* ui = UIManager::share();
  if (!ui) return;
  const Mediater* loading = mediater.Get();
  // Checked before the panel, so an unfinished load leaves whichever panel is current.
  if (loading && loading->LoadingState() != Mediater::Loading::Done) {
    ui->LeaveToClubApp();
    return;
  }
  const PanelMenager* shown = panels.Get();
  // Without a panel manager the key acts as on the menu.
  switch (shown ? shown->Current() : PanelType::Main) {
    case PanelType::GameScene:
    case PanelType::Tutorial:
      ui->PauseGame();
      break;
    case PanelType::Pause:
      ui->ResumeGame();
      break;
    case PanelType::GameOver:
      ui->ExitToMenu();
      break;
    case PanelType::Share:
      ChangePanelButton::Request(PanelType::GameOver);
      break;
    case PanelType::Main:
      ui->LeaveToClubApp();
      break;
    default:
      ChangePanelButton::Request(PanelType::Main);
      break;
  }
}

}  // namespace Penalty
