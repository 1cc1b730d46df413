// A two-state control (a sound switch, a check box): a Selectable whose click flips
// IsOn, shows its check-mark graphic exactly while on, and raises OnValueChanged with the
// new state. It is not a group of exclusive options. A component; the check mark is
// usually an Image on a child object, the selectable's target graphic the box behind it.
#pragma once

#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace Terrace {

class Toggle : public Selectable, public PointerClickHandler {
 public:
  // The check mark: enabled while on, disabled while off (set it before the first frame
  // or call SetIsOnWithoutNotify(IsOn()) after changing it).
  Weak<Graphic> graphic;
  // Raised with the new state each time it changes, by a click or by SetIsOn.
  Event<bool> OnValueChanged;

  bool IsOn() const { return isOn_; }
  // Changes the state; raises OnValueChanged only when it differs from the current one.
  void SetIsOn(bool on);
  // Changes the state and the check mark without raising OnValueChanged (a scene setting
  // the switch from a stored preference).
  void SetIsOnWithoutNotify(bool on);

  // A click while active and interactable flips the state.
  void OnPointerClick(PointerEventData& data) override;

 protected:
  void OnEnable() override;

 private:
  void ShowGraphic();
  bool isOn_ = true;  // a new switch is on
};

}  // namespace Terrace
