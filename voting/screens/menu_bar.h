// `MenuBar`: what the voting scenes' two top bars share: the back control and a drop-down
// menu of numbered entries that fades in, takes touches while open and closes by itself
// kMenuOpenSeconds after it was opened (a close and a reopen in between do not call that
// close off). The match bar and the season bar derive from it. A scene component base.
#pragma once

#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/ui/canvas_group.h"
#include "voting/screens/game_screen.h"

namespace MotmSubmodule {

class MenuBar : public GameScreen {
 public:
  static constexpr float kMenuFadeSeconds = 0.25f;
  static constexpr float kMenuOpenSeconds = 3;

  Terrace::Event<> MainBack;
  Terrace::Event<int> MenuItemClick;
  Terrace::Weak<Terrace::CanvasGroup> menuView;
  bool isMenuOpen = false;

  void OnClickMainBack();  // logs "Main Back Click", raises MainBack
  void OnClickMenu() { SetActiveMenu(!isMenuOpen); }
  void SetActiveMenu(bool value);
  void HideMenu();
  void OnClickMenuItem(int index) { MenuItemClick.Raise(index); }

 protected:
  // The menu starts closed: hidden and inert at once.
  void CloseMenuAtOnce();
};

}  // namespace MotmSubmodule
