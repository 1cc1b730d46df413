// The start scene's dispatcher (build index 0): reads the host's scene_id every frame
// and loads the matching feature scene after its record's delay; on the way it fetches
// the face paint texts for the user's language into the preference store. While no
// feature is requested it shows "Cargando...". Lives as long as the start scene.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/task.h"
#include "host/scene_configuration.h"

namespace Terrace {

class CanvasGroup;
class Text;
class GameObject;
class PreferenceStore;

class SceneDispatcher : public Component {
 public:
  Weak<CanvasGroup> WarningPanel;
  Weak<Text> errorText;
  Weak<GameObject> errorScreen;
  Weak<Text> errorTextCameraScreen;
  std::vector<SceneConfiguration> sceneConfigurations;
  std::string languageCode;
  std::string languageURL;  // "" at creation: the language document on the content host
  int sceneId = -1;
  bool checkCameraPermission = false;

  void dispatchSceneTo(int id);
  void LoadScene(int sceneID);
  void Back();
  void Quit();
  void exitUnity();
  void OnPermissionError(bool setActive);
  // The device locale as language_COUNTRY ("es_ES"), asked of the host's Java runtime;
  // "en_US" when that fails.
  static std::string GetLocaleCode(Player& player);
  Task LoadLanguageTextsFromURL();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnApplicationPause(bool paused) override;
  void Start() override;
  void Update() override;

 private:
  // from_unity 1: the player is entered again; logs it, writes -1 and removes the face
  // paint objects that outlive its scenes.
  void EnteredAgain();
  PreferenceStore& Prefs() const;
  void SetErrorText(const std::string& text);
  void ShowWarningPanel();
};

}  // namespace Terrace
