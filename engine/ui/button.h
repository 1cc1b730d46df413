// A clickable control: a Selectable whose OnClick is raised when a press is released on it
// without dragging, while it is interactable. Its look per state comes from Selectable
// (tint or sprite swap of the target graphic, usually the Image on the same object).
#pragma once

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace Terrace {

class Button : public Selectable, public PointerClickHandler {
 public:
  Event<> OnClick;

  void OnPointerClick(PointerEventData& data) override;
};

}  // namespace Terrace
