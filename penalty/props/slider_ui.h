// SliderUI: a panel that slides out and back on each press. The Animation on sliderMain
// holds the clips "show" and "hide"; a press while one of its clips plays is ignored,
// otherwise it plays "show" when the panel was hidden by the last press, else "hide".
// A component; the panel and its clips belong to the scene.
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace Terrace {
class GameObject;
}

class SliderUI final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::GameObject> sliderMain;  // carries the Animation
  bool hasBeenClicked = false;                     // true while the panel is hidden

  void OnSliderClick();
};
