/*
 * Makes the pictures and buttons on which the header's slot templates put their own component.
 * Each starts as a white panel from the builder, and click handlers go through OnClick.
 */
#include "common/ui_kit/ui_slots.h"

#include <utility>

#include "engine/ui/rect_transform.h"

namespace Terrace::Ui {

namespace {

const Vector4 kWhite{1, 1, 1, 1};  // slot pictures show their own colours

}  // namespace

// One anchor serves as both min and max, so the rectangle does not stretch with its parent.
void Place(RectTransform& rect, const Placement& at) { Place(rect, at.anchor, at.anchor, at.size, at.position); }

void OnClick(Button& button, std::function<void()> onClick) {
  // An empty function is not subscribed, since calling one would throw.
  if (onClick) button.Keep(button.OnClick.Subscribe(std::move(onClick)));
}

Image& SlotImage(GameObject& parent, const std::string& name, const Placement& at, Aspect aspect) {
  Image& image = MakePanel(parent, name, kWhite);
  Place(image.rectTransform(), at);
  image.preserveAspect = aspect == Aspect::Preserve;
  image.raycastTarget = false;
  return image;
}

Button& SpriteSwapButton(GameObject& parent, const std::string& name, const Placement& at,
                         std::function<void()> onClick) {
  Image& image = MakePanel(parent, name, kWhite);
  Place(image.rectTransform(), at);
  image.preserveAspect = true;
  Button& button = image.gameObject().AddComponent<Button>();
  button.targetGraphic = &image;
  button.transition = SelectableTransition::SpriteSwap;
  OnClick(button, std::move(onClick));
  return button;
}

Button& MakeClickable(Image& image, std::function<void()> onClick) {
  // SlotImage turns touches off, so without this line the button would get no presses.
  image.raycastTarget = true;
  Button& button = image.gameObject().AddComponent<Button>();
  button.targetGraphic = &image;
  OnClick(button, std::move(onClick));
  return button;
}

Image& BackgroundImage(GameObject& parent, const std::string& name, const UiStyle& style) {
  // Made first so the picture draws over it. It is a sibling, so hiding or moving the returned
  // image leaves the shade in place.
  MakeGradient(parent, name + "Shade", style.primary, style.background);
  Image& image = MakePanel(parent, name, kWhite);
  image.raycastTarget = false;
  return image;
}

}  // namespace Terrace::Ui
