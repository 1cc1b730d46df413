/*
 * Drives a screen's fades: each command leads to a fade of its canvas group, whose callback raises
 * the matching completion event, so a screen without a group raises neither.
 */
#include "voting/screens/game_screen.h"

#include "common/ui_kit/canvas_fade.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace MotmSubmodule {

using namespace Terrace;

CanvasGroup* GameScreen::TakeOwnGroup() {
  if (auto* own = GetComponent<CanvasGroup>()) {
    screenCG = own;
  } else {
    // Not fatal: a group assigned in the scene stays in screenCG and is still returned.
    Log::Info("<color=yellow>Screen does not have canvasgroup</color>");
  }
  return screenCG.Get();
}

void GameScreen::Awake() {
  TakeOwnGroup();
  Keep(ShowScreen.Subscribe([this] { OnShowScreen(); }));
  Keep(HideScreen.Subscribe([this] { OnHideScreen(); }));
}

void GameScreen::OnShowScreen() {
  // Looked up again, so a group added after Awake is found.
  CanvasGroup* group = TakeOwnGroup();
  if (!group) return;
  Ui::FadeGroup(*this, *group, 1, kFadeSeconds, GroupInput::Accept, [this] { ShowScreenComplete.Raise(); });
}

void GameScreen::OnHideScreen() {
  CanvasGroup* group = screenCG.Get();
  if (!group) return;
  Ui::FadeGroup(*this, *group, 0, kFadeSeconds, GroupInput::Ignore, [this] { HideScreenComplete.Raise(); });
}

}  // namespace MotmSubmodule
