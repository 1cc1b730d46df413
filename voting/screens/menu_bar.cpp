/*
 * Opens and closes the shared drop-down menu by fading its canvas group, with isMenuOpen as the
 * state the toggle reads; opening also schedules HideMenu.
 */
#include "voting/screens/menu_bar.h"

#include "common/ui_kit/canvas_fade.h"
#include "engine/core/log.h"

namespace MotmSubmodule {

using namespace Terrace;

void MenuBar::OnClickMainBack() {
  Log::Info("Main Back Click");
  MainBack.Raise();
}

void MenuBar::SetActiveMenu(bool value) {
  CanvasGroup* menu = menuView.Get();
  isMenuOpen = value;
  if (value) {
    if (menu) Ui::FadeGroup(*this, *menu, 1, kMenuFadeSeconds, GroupInput::Accept);
    // Scheduled even without a menu group, so isMenuOpen still falls back to false.
    Invoke(&MenuBar::HideMenu, kMenuOpenSeconds);
  } else if (menu) {
    Ui::FadeGroup(*this, *menu, 0, kMenuFadeSeconds, GroupInput::Ignore);
  }
}

void MenuBar::HideMenu() {
  // Drops a close still pending when the menu is hidden early.
  CancelInvoke(&MenuBar::HideMenu);
  SetActiveMenu(false);
}

void MenuBar::CloseMenuAtOnce() {
  if (CanvasGroup* menu = menuView.Get()) {
    menu->alpha = 0;
    menu->interactable = menu->blocksRaycasts = false;
  }
  isMenuOpen = false;
}

}  // namespace MotmSubmodule
