// The base of the controls the user operates (Button, InputField): an interactable flag
// (also off under a non-interactable canvas group), and a transition of its target
// graphic by state — normal, highlighted (pointer over it), pressed, selected, disabled —
// as a colour tint or a sprite swap. A component; the target graphic defaults to the
// Graphic on the same object.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/sprite.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/graphic.h"

namespace Terrace {

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
enum class SelectableTransition { None, ColorTint, SpriteSwap };

struct ColorBlock {
  Vector4 normalColor{1, 1, 1, 1};
  Vector4 highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Vector4 pressedColor{0.78f, 0.78f, 0.78f, 1};
  Vector4 selectedColor{0.96f, 0.96f, 0.96f, 1};
  Vector4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;  // seconds, unscaled
};

// Sprites for the states other than normal (the image's own sprite); nullptr keeps it.
struct SpriteState {
  std::shared_ptr<Sprite> highlightedSprite;
  std::shared_ptr<Sprite> pressedSprite;
  std::shared_ptr<Sprite> selectedSprite;
  std::shared_ptr<Sprite> disabledSprite;
};

class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public SelectHandler,
                   public DeselectHandler {
 public:
  bool interactable = true;
  SelectableTransition transition = SelectableTransition::ColorTint;
  Weak<Graphic> targetGraphic;
  ColorBlock colors;
  SpriteState spriteState;

  // Own flag, enabled, and every canvas group above allows interaction.
  bool IsInteractable() const;
  SelectionState CurrentState() const;
  // Makes this the event system's selection.
  void Select();

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;
  void OnSelect() override;
  void OnDeselect() override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // Applies the current state's look; instant skips the colour fade.
  void ApplyState(bool instant);

  bool pointerDown_ = false, pointerInside_ = false, hasSelection_ = false;

 private:
  SelectionState shown_ = SelectionState::Normal;
  bool shownOnce_ = false;
  Vector4 fadeFrom_{1, 1, 1, 1}, fadeTo_{1, 1, 1, 1};
  double fadeStart_ = 0;
  float fadeLength_ = 0;
};

}  // namespace Terrace
