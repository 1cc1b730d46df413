/*
 * Derives one visual state from the interactable flag, canvas groups, pointer and selection, and
 * shows it on a target graphic as a tint or an override sprite. The event handlers change the
 * flags and call ApplyState, which does work only when the state differs from the one last shown.
 * Update calls it each frame as well, then advances the colour fade that ApplyState may have
 * started.
 */
#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"

namespace Terrace {

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() { ApplyState(true); }

void Selectable::OnDisable() {
  // Cleared by hand so that a press or hover from before doesn't reappear when the control is
  // enabled again.
  pointerDown_ = pointerInside_ = hasSelection_ = false;
  if (Graphic* g = targetGraphic.Get()) {
    g->SetTint({1, 1, 1, 1});
    if (auto* image = dynamic_cast<Image*>(g); image && transition == SelectableTransition::SpriteSwap)
      image->overrideSprite = nullptr;
  }
  // Makes the ApplyState call in OnEnable set the look again even if the state equals the last one
  // shown.
  shownOnce_ = false;
}

bool Selectable::IsInteractable() const { return interactable && GroupsAllowInteraction(gameObject()); }

SelectionState Selectable::CurrentState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  // The order sets priority: a press dragged off the control stops showing as pressed and shows
  // again on return, and selection hides the hover look.
  if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Select() {
  if (EventSystem* es = EventSystem::Current(player())) es->SetSelected(&gameObject());
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  pointerDown_ = true;
  pointerInside_ = true;  // a finger has no hover: being pressed means being over it
  ApplyState(false);
}
void Selectable::OnPointerUp(PointerEventData&) {
  pointerDown_ = false;
  ApplyState(false);
}
void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  ApplyState(false);
}
void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  ApplyState(false);
}
void Selectable::OnSelect() {
  // A selection that arrives while the control is not interactable is dropped, and becoming
  // interactable later doesn't restore it.
  hasSelection_ = IsInteractable();
  ApplyState(false);
}
void Selectable::OnDeselect() {
  hasSelection_ = false;
  ApplyState(false);
}

void Selectable::Update() {
  // Polling catches changes that come without an event, such as interactable or a canvas group
  // being switched.
  ApplyState(false);
  // The colour fade.
  Graphic* g = targetGraphic.Get();
  if (g && transition == SelectableTransition::ColorTint && fadeLength_ > 0) {
    // A quarter of the way from 1 to 0.78 the tint is 0.945. Once t reaches 1, fadeLength_ is
    // zeroed and the tint is no longer written.
    const float t = std::clamp(static_cast<float>((time().unscaledTime - fadeStart_) / fadeLength_), 0.0f, 1.0f);
    g->SetTint(fadeFrom_ + (fadeTo_ - fadeFrom_) * t);
    if (t >= 1) fadeLength_ = 0;
  }
}

void Selectable::ApplyState(bool instant) {
  const SelectionState state = CurrentState();
  // Editing colors, spriteState or targetGraphic alone therefore shows nothing new until the state
  // changes or the control is enabled again.
  if (shownOnce_ && state == shown_) return;
  shown_ = state;
  shownOnce_ = true;
  Graphic* g = targetGraphic.Get();
  if (!g) return;
  switch (transition) {
    case SelectableTransition::None:
      break;
    case SelectableTransition::ColorTint: {
      // Indexed by the numeric value of SelectionState, so the entries must keep that enum's
      // order. The same holds for the sprite table below.
      static constexpr Vector4 ColorBlock::*byState[] = {&ColorBlock::normalColor, &ColorBlock::highlightedColor,
                                                         &ColorBlock::pressedColor, &ColorBlock::selectedColor,
                                                         &ColorBlock::disabledColor};
      const Vector4 target = colors.*byState[static_cast<int>(state)] * colors.colorMultiplier;
      if (instant || colors.fadeDuration <= 0) {
        g->SetTint(target);
        fadeLength_ = 0;
      } else {
        // Starts from the tint now on screen, so a state change in mid-fade continues without a
        // jump.
        fadeFrom_ = g->Tint();
        fadeTo_ = target;
        fadeStart_ = time().unscaledTime;
        fadeLength_ = colors.fadeDuration;
      }
      break;
    }
    case SelectableTransition::SpriteSwap: {
      auto* image = dynamic_cast<Image*>(g);
      if (!image) break;
      static constexpr std::shared_ptr<Sprite> SpriteState::*byState[] = {
          nullptr, &SpriteState::highlightedSprite, &SpriteState::pressedSprite, &SpriteState::selectedSprite,
          &SpriteState::disabledSprite};
      const auto member = byState[static_cast<int>(state)];
      // Normal has no member and clears the override, as does a state whose sprite is unset.
      image->overrideSprite = member ? spriteState.*member : nullptr;
      break;
    }
  }
}

}  // namespace Terrace
