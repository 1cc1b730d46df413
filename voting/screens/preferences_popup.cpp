/*
 * Maps one stored integer to the look of two options and back: showing reads the preference, while
 * a click writes it, raises the answer and schedules the hide. A value of -1 means no answer, 0
 * means no and anything else yes. Init has to name the preference before the popup is shown or
 * clicked.
 */
#include "voting/screens/preferences_popup.h"

#include "engine/core/player.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"
#include "voting/screens/leaderboard_permission.h"

namespace MotmSubmodule {

using namespace Terrace;

void PrefrencesPopUpScreen::Awake() {
  GameScreen::Awake();
  Keep(ShowScreen.Subscribe([this] { OnShow(); }));
}

void PrefrencesPopUpScreen::Mark(int selection) {
  currentSelection = selection;
  if (Image* y = yes.Get()) y->sprite = selection == 1 ? selected : unselected;
  if (Image* n = no.Get()) n->sprite = selection == 0 ? selected : unselected;
  if (Text* y = yesText.Get()) y->color = selection == 1 ? black : white;
  if (Text* n = noText.Get()) n->color = selection == 0 ? black : white;
}

void PrefrencesPopUpScreen::OnShow() {
  auto* prefs = player().services().Find<PreferenceStore>();
  if (!prefs) return;
  const int value = prefs->GetInt(playerPrefsToSet, -1);
  // currentSelection keeps its old value on this path, so it does not prove that an answer was
  // given.
  if (value == -1) {
    // Never asked: neither option is chosen yet.
    if (Image* y = yes.Get()) y->sprite = unselected;
    if (Image* n = no.Get()) n->sprite = unselected;
    if (Text* y = yesText.Get()) y->color = white;
    if (Text* n = noText.Get()) n->color = white;
    return;
  }
  const int selection = value == 0 ? 0 : 1;
  Mark(selection);
  // Writes the value back as 0 or 1; a stored 5, for example, becomes 1.
  prefs->SetInt(playerPrefsToSet, selection);
}

void PrefrencesPopUpScreen::OnClickYes() {
  Mark(1);
  if (auto* prefs = player().services().Find<PreferenceStore>()) prefs->SetInt(playerPrefsToSet, 1);
  SharePermission.Raise(true);
  if (LeaderboardPermission* permission = parts.consent.Get()) permission->PostUserPrefrenceToServer(true);
  Invoke(&PrefrencesPopUpScreen::HidePopUp, kHideDelaySeconds);
}

void PrefrencesPopUpScreen::OnClickNo() {
  Mark(0);
  if (auto* prefs = player().services().Find<PreferenceStore>()) prefs->SetInt(playerPrefsToSet, 0);
  SharePermission.Raise(false);
  // A refusal is sent only for the two consent keys, whereas OnClickYes sends its consent whatever
  // the key.
  if (playerPrefsToSet == PrefKeys::share_data.name || playerPrefsToSet == PrefKeys::soccer_share_data.name)
    if (LeaderboardPermission* permission = parts.consent.Get())
      permission->PostUserPrefrenceToServer(false);
  Invoke(&PrefrencesPopUpScreen::HidePopUp, kHideDelaySeconds);
}

void PrefrencesPopUpScreen::ForceShow() {
  // Without this, a popup reopened within half a second of an answer would be closed by that
  // answer's hide.
  CancelInvoke(&PrefrencesPopUpScreen::HidePopUp);
  ShowScreen.Raise();
}

}  // namespace MotmSubmodule
