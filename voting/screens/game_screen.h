// `GameScreen`: the base of every voting screen, a canvas group on the screen's own object
// that fades in or out over half a second on its ShowScreen / HideScreen commands and
// reports the end of each fade. It decides nothing about which screen is in front (the
// controller does). A scene component; the screen object stays active while hidden.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/ui/canvas_group.h"

namespace MotmSubmodule {

// The host's dispatcher activity the voting feature hands back to.
inline constexpr std::string_view kVotingDispatcherActivity = "com.quillon.kzqmvp.UnityDispatcherActivity";

class GameScreen : public Terrace::Component {
 public:
  static constexpr float kFadeSeconds = 0.5f;

  Terrace::Weak<Terrace::CanvasGroup> screenCG;  // the screen's group; the scene may assign it
  Terrace::Event<> ShowScreen;                   // commands
  Terrace::Event<> HideScreen;
  Terrace::Event<> ShowScreenComplete;  // a fade has ended
  Terrace::Event<> HideScreenComplete;

  // Fade in, taking touches at once; ShowScreenComplete at the end.
  virtual void OnShowScreen();
  // Fade out, ignoring touches at once; HideScreenComplete at the end.
  virtual void OnHideScreen();

 protected:
  // Takes the own canvas group and binds the two commands; screens that override it call it.
  void Awake() override;

 private:
  // The own canvas group (logging its absence), else the assigned one.
  Terrace::CanvasGroup* TakeOwnGroup();
};

}  // namespace MotmSubmodule
