// The common start-scene dispatcher: the same polling as the global one, over a fixed
// table, and it always opens scene_id 3 when it starts. It also hands the player back
// to the host (quitUnityToAndroid), leaving scene_id at -2 so the start scene waits.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace Terrace {
class CanvasGroup;
class Text;
class GameObject;
class PreferenceStore;
}  // namespace Terrace

namespace QuillonCommon {

class SceneDispatcher : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::CanvasGroup> WarningPanel;
  Terrace::Weak<Terrace::Text> errorText;
  Terrace::Weak<Terrace::GameObject> errorScreen;
  Terrace::Weak<Terrace::Text> errorTextCameraScreen;
  std::string errorMessage;  // shown for a scene_id outside the table

  void dispatchSceneTo(int id);
  void LoadScene(int sceneID);
  void Back();
  void quitUnityToAndroid();
  void OnPermissionError(bool setActive);

 protected:
  void OnEnable() override;
  void OnApplicationPause(bool paused) override;
  void Start() override;
  void Update() override;

 private:
  // from_unity 1: the player is entered again; logs it and writes -1.
  void EnteredAgain();
  Terrace::PreferenceStore& Prefs() const;
  void ShowMessage(const std::string& text);
};

}  // namespace QuillonCommon
