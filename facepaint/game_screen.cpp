/*
 * Fades a screen's canvas group in or out over half a second when its own events are raised, and
 * picks the loading texts by language. ShowScreen and HideScreen each start a tween on the group's
 * alpha, and the matching Complete event follows when that tween ends. Input is switched as soon
 * as the fade starts, so a screen being hidden stops taking touches while it is still visible.
 */
#include "facepaint/game_screen.h"

#include "engine/anim/tweens.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/canvas_group.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"

using namespace Terrace;

namespace Facepaint {

bool GameScreen::TakeGroup() {
  if (auto* group = GetComponent<CanvasGroup>()) {
    screenCG = Weak<CanvasGroup>(*group);
    return true;
  }
  Log::Info("<color=yellow>Screen does not have canvasgroup</color>");
  return false;
}

void GameScreen::Awake() {
  TakeGroup();
  Keep(ShowScreen.Subscribe([this] { OnShowScreen(); }));
  Keep(HideScreen.Subscribe([this] { OnHideScreen(); }));
}

// Looks the group up again, so a group added after Awake is found here; OnHideScreen relies on the
// handle stored last.
void GameScreen::OnShowScreen() {
  if (!TakeGroup()) return;
  CanvasGroup* group = screenCG.Get();
  // The tween outlives this call, so it holds a weak handle and skips the write once the group is
  // destroyed.
  Weak<CanvasGroup> weak(*group);
  InstallTweens(player())
      .To<float>(*this, [weak] { return weak.Get() ? weak.Get()->alpha : 1.f; },
                 [weak](float a) {
                   if (auto* g = weak.Get()) g->alpha = a;
                 },
                 1.0f, 0.5f)
      .OnComplete([this] { ShowScreenComplete.Raise(); });
  group->interactable = true;
  group->blocksRaycasts = true;
}

void GameScreen::OnHideScreen() {
  CanvasGroup* group = screenCG.Get();
  if (!group) return;
  Weak<CanvasGroup> weak(*group);
  InstallTweens(player())
      .To<float>(*this, [weak] { return weak.Get() ? weak.Get()->alpha : 0.f; },
                 [weak](float a) {
                   if (auto* g = weak.Get()) g->alpha = a;
                 },
                 0.0f, 0.5f)
      .OnComplete([this] { HideScreenComplete.Raise(); });
  group->interactable = false;
  group->blocksRaycasts = false;
}

// Any other language code leaves both texts as they were.
void LoadingScreen::Start() {
  auto* prefs = player().services().Find<PreferenceStore>();
  const std::string la = prefs ? PrefKeys::la.Read(*prefs) : std::string(PrefKeys::la.fallback);
  if (la == "la-es") {
    loadingText = "CARGANDO...";
    internetWarningText = "COMPRUEBE SU CONEXIÓN Y\nVUELVA A INTENTARLO.";
  } else if (la == "la-en") {
    loadingText = "LOADING...";
    internetWarningText = "CHECK YOUR CONNECTION\nAND TRY AGAIN.";
  }
}

}  // namespace Facepaint
