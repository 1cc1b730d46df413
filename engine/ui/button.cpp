/*
 * Raises OnClick for a click while the button is active and interactable.
 */
#include "engine/ui/button.h"

namespace Terrace {

void Button::OnPointerClick(PointerEventData&) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  OnClick.Raise();
}

}  // namespace Terrace
