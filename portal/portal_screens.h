// The portal's two-dimensional screens: the screen base GameScreen (a canvas group shown
// and hidden at once through ShowScreen and HideScreen, never deactivated), and the
// loading, onboarding (splash, then instructions) and animated hint screens. Components
// on each screen's root; the PortalMediator shows and hides them. The face paint
// feature's screens fade and are not these.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ui_kit/named_parts.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/task.h"
#include "engine/render/sprite.h"
#include "portal/portal_parts.h"

namespace Terrace {
class CanvasGroup;
class Image;
class RawImage;
class Text;
}  // namespace Terrace

namespace ARPortalSubmodule {

class ServerLoadImage;

class GameScreen : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::CanvasGroup> screenCG;
  Terrace::Event<> ShowScreen;
  Terrace::Event<> HideScreen;
  Terrace::Event<> ShowScreenComplete;
  Terrace::Event<> HideScreenComplete;

  void OnShowScreen();
  void OnHideScreen();
  bool Shown() const;  // alpha above 0

 protected:
  void Awake() override;

 private:
  Terrace::Subscription show_, hide_;
};

class LoadingScreen final : public GameScreen {
 public:
  Terrace::Weak<Terrace::Text> internetWarning;
  Terrace::Weak<Terrace::Text> loading;
  void ShowInternetWarningMessage();

  // When the tour cannot be loaded: a message in place of the loading texts, and the
  // controls under it (try again, leave).
  Terrace::Weak<Terrace::Text> problem;
  Terrace::Weak<Terrace::GameObject> problemControls;
  void ShowProblem(const std::string& message);
  void HideProblem();
  bool ShowsProblem() const;

 protected:
  void Start() override;

 private:
  Terrace::Task FadeWarning();
};

class OnboardingScreen final : public GameScreen {
 public:
  Terrace::Event<> Next;
  Terrace::Weak<ServerLoadImage> splash;
  Terrace::Weak<ServerLoadImage> instructions;
  TERRACE_NAMED_PARTS(splash, instructions)
  PortalParts parts;  // handed over by the scene builder

  void StartOnboarding() { HideSplash(); }
  void HideSplash();
  void DoHideSplash();
  void OnClickNext();
  void OnImageDownloadingDone(Terrace::RawImage& rawImage, const std::string& url);

 protected:
  void Start() override;

 private:
  Terrace::Task FadeSplash();
  Terrace::Subscription configReady_;
};

class HintScreen final : public GameScreen {
 public:
  std::vector<std::shared_ptr<Terrace::Sprite>> sprites;
  Terrace::Weak<Terrace::Image> icon;

  void StartAnimation();
  void StopAnimation();
  Terrace::Task DoAnimation();

 protected:
  void Start() override { StartAnimation(); }

 private:
  Terrace::TaskId running_{};
  bool hasRunning_ = false;
};

}  // namespace ARPortalSubmodule
