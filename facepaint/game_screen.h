// Face paint's screens: the screen base (a canvas group shown and hidden through its own
// events, fading over 0.5 s), the loading screen with its texts by the host's `la`, and
// the declared records of a list of language texts (nothing reads them: the feature's
// texts come from the preference keys). Components of the feature's scenes.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"

namespace Terrace {
class CanvasGroup;
}

namespace Facepaint {

class GameScreen : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::CanvasGroup> screenCG;
  Terrace::Event<> ShowScreen, HideScreen, ShowScreenComplete, HideScreenComplete;

 protected:
  void Awake() override;

 private:
  void OnShowScreen();
  void OnHideScreen();
  bool TakeGroup();
};

class LoadingScreen : public GameScreen {
 public:
  std::string loadingText;
  std::string internetWarningText;

 protected:
  void Start() override;
};

}  // namespace Facepaint

namespace FacePaintLanguage {

struct Language {
  std::string Name, Code, SplashText, DivisionSelectionText, TeamSelectionText;
};

struct Languages {
  std::vector<FacePaintLanguage::Language> Language;
};

}  // namespace FacePaintLanguage
