/*
 * Opens features by polling the stored scene_id: Update looks the id up every frame and requests
 * the matching build index, or puts a message on the warning panel if there is none. LoadScene
 * therefore only stores an id, and the next Update acts on it. Leaving through quitUnityToAndroid
 * changes the stored id before scene 0 and the host are asked for.
 */
#include "host/common_scene_dispatcher.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "host/host_handoff.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"

namespace QuillonCommon {

using namespace Terrace;

namespace {
constexpr const char* kCameraPermissionError =
    "Seems like we don’t have permission to access your camera.Please go to your device settings to enable camera "
    "access to enjoy this augmented reality experience! Go to Settings > Apps > [App Name] > Permissions > Camera.";
constexpr const char* kHostDispatcherClass = "com.quillon.tarvexar.UnityDispatcherActivity";
}  // namespace

PreferenceStore& SceneDispatcher::Prefs() const { return player().services().Get<PreferenceStore>(); }

void SceneDispatcher::ShowMessage(const std::string& text) {
  if (Text* t = errorText.Get()) t->text = text;
  if (CanvasGroup* g = WarningPanel.Get()) g->alpha = 1;
}

void SceneDispatcher::OnEnable() { EnteredAgain(); }

// The host shows the player again with a new request while this scene still runs (it
// stayed loaded behind the club app): the same clean-up as on entering the scene.
void SceneDispatcher::OnApplicationPause(bool paused) {
  if (!paused) EnteredAgain();
}

// Reached from both OnEnable and a resume; writing -1 makes the flag one-shot, so the second of
// the two finds nothing to do.
void SceneDispatcher::EnteredAgain() {
  PreferenceStore& prefs = Prefs();
  if (PrefKeys::from_unity.Read(prefs) == 1) {
    Log::Info("Calling Loading screen from Unity");
    PrefKeys::from_unity.Write(prefs, -1);
  }
}

void SceneDispatcher::Start() {
  PreferenceStore& prefs = Prefs();
  // Replaces whatever id was stored, so Update goes on dispatching 3, which the table maps to
  // build index 5.
  PrefKeys::scene_id.Write(prefs, 3);
  dispatchSceneTo(PrefKeys::scene_id.Read(prefs));
}

void SceneDispatcher::Update() { dispatchSceneTo(PrefKeys::scene_id.Read(Prefs())); }

void SceneDispatcher::dispatchSceneTo(int id) {
  // scene_id -> build index.
  static constexpr std::pair<int, int> table[] = {{0, 1}, {1, 3}, {2, 4}, {3, 5}};
  for (auto [sceneId, buildIndex] : table) {
    if (sceneId == id) {
      // Takes down an error screen that is still showing before the scene changes.
      OnPermissionError(false);
      player().scenes().LoadScene(buildIndex);
      return;
    }
  }
  // quitUnityToAndroid leaves -2, so that id reads as waiting; another unmatched id, such as the
  // default -1, shows errorMessage.
  ShowMessage(id == -2 ? std::string("LOADING...") : errorMessage);
}

void SceneDispatcher::LoadScene(int sceneID) { PrefKeys::scene_id.Write(Prefs(), sceneID); }

void SceneDispatcher::Back() {
  player().resources().UnloadUnused();
  player().Quit();
  quitUnityToAndroid();
}

void SceneDispatcher::quitUnityToAndroid() {
  Log::Info("Calling quit from Unity");
  // Must come before the load: an old id such as 3, still being polled, would request its feature
  // again.
  PrefKeys::scene_id.Write(Prefs(), -2);
  player().scenes().LoadScene(0);
  HostHandOff(player(), kHostDispatcherClass);
}

void SceneDispatcher::OnPermissionError(bool setActive) {
  if (Text* t = errorText.Get()) t->text = kCameraPermissionError;
  if (GameObject* screen = errorScreen.Get()) screen->SetActive(setActive);
}

}  // namespace QuillonCommon
