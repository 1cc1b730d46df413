/*
 * Puts a failed start on screen, with a stored error text in one label and the camera-permission
 * text in a warning panel, and loads scenes by name.
 */
#include "host/scene_loading.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"

namespace Terrace {

void NextSceneLoader::ShowError() {
  Log::Info("Showing Error");
  const PreferenceStore& prefs = player().services().Get<PreferenceStore>();
  if (Text* t = permission.Get()) t->text = PrefKeys::ErrorText.Read(prefs, "Please try again later!");
  GameObject* panel = WarningPanel_GO.Get();
  if (!panel) return;
  if (auto* group = panel->GetComponent<CanvasGroup>()) group->alpha = 1;
  // Inactive children are searched too, so a hidden label is still filled; with no text source set
  // it is emptied.
  if (auto* label = panel->GetComponentInChildren<Text>(IncludeInactive::Yes))
    label->text = cameraPermissionText ? cameraPermissionText() : std::string();
}

void LoadScene::LoadSceneName(const std::string& sceneName) { player().scenes().LoadScene(sceneName); }

}  // namespace Terrace
