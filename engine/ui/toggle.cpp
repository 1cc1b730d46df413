/*
 * Clicks and both setters store the state and update the check mark through one path, before
 * OnValueChanged is raised.
 */
#include "engine/ui/toggle.h"

namespace Terrace {

void Toggle::SetIsOn(bool on) {
  // Compared before the store, which would hide the difference.
  const bool changed = on != isOn_;
  SetIsOnWithoutNotify(on);
  if (changed) OnValueChanged.Raise(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

}  // namespace Terrace
