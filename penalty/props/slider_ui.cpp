/*
 * A press looks up the Animation afresh, then lets hasBeenClicked choose the clip.
 */
#include "penalty/props/slider_ui.h"

#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

void SliderUI::OnSliderClick() {
  auto* slider = sliderMain.Get();
  auto* animation = slider ? slider->GetComponent<Terrace::Animation>() : nullptr;
  if (!animation) {
    Terrace::Log::Warning("SliderUI on '" + gameObject().name + "' has no animation to play");
    return;
  }
  // Leaving before the flag flips keeps it in step with the clip last started.
  if (animation->IsPlaying()) return;
  if (hasBeenClicked) {
    animation->Play("show");
    hasBeenClicked = false;
  } else {
    animation->Play("hide");
    hasBeenClicked = true;
  }
}
