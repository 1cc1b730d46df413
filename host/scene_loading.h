// Small scene-loading components of the start and feature scenes: an error panel for a
// failed start (NextSceneLoader), a load by scene name (LoadScene) and a loading panel
// whose text animation is intentionally still.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace Terrace {

class Text;

class NextSceneLoader : public Component {
 public:
  Weak<GameObject> WarningPanel_GO;  // carries a canvas group and a text child
  Weak<Text> permission;
  // The camera-permission text of the voting feature's current language strings; the
  // voting scene sets it (this layer does not know that feature).
  std::function<std::string()> cameraPermissionText;

  void ShowError();
};

class LoadScene : public Component {
 public:
  void LoadSceneName(const std::string& sceneName);
};

class LoadingPanelScript : public Component {
 public:
  void AnimateText() {}
};

}  // namespace Terrace
