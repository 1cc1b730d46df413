// The face paint start-up popup and the camera scene's permission panel. The popup reads
// its colour, privacy link and display rule from the voting document's face paint block
// (loaded into the voting holder of its scene's FacepaintParts, the one crossing between
// features), asks for the
// permission pair on accept and opens the camera scene; on decline it goes back to the
// host. The panel covers the camera view while the pair is not granted.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "facepaint/facepaint_parts.h"

namespace Terrace {
class CanvasGroup;
class GameObject;
class Image;
class Text;
}  // namespace Terrace

class Popup : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::Image> yesButton;
  Terrace::Weak<Terrace::GameObject> popUpGo;
  Terrace::Weak<Terrace::Text> title, subHeader, subFooter, camera, storage, yes;
  std::string configURL;
  Facepaint::FacepaintParts parts;  // handed over by the scene builder

  void GetConfig();
  void OnConfigReceived(const std::string& message);
  void ShowPopUp();
  void GDPR(bool accept);
  void CheckAndroidPermissions();
  void OnClickPrivacy();
  void LoadNextScene();
  void Back();
  void QuitUnityAndroid();

 protected:
  void Start() override;
};

class CameraPermission : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::CanvasGroup> cg;
  Terrace::Weak<Terrace::Text> cameraPermission;

 protected:
  void FixedUpdate() override;
};
