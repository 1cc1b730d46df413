// Picture and button slots placed by name: each helper makes the Image (and Button) of a
// slot at a named placement, then adds the feature's own slot component (its
// ServerLoadImage or ServerLoadButton, which fetches the picture) and returns it. The
// helpers own nothing and know no feature; the objects belong to the scene as usual.
//
//   Ui::ImageSlot<ServerLoadImage>(menu, "teamLogo", {.anchor = {0.5f, 1}, .size = {300, 300}, .position = {0, -260}});
#pragma once

#include <functional>
#include <string>

#include "common/ui_kit/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace Terrace::Ui {

// Where a rectangle goes in its parent: the anchor point (fractions of the parent, both
// anchors on it), the size, and the position from the anchor, in reference pixels.
struct Placement {
  Vector2 anchor{0.5f, 0.5f};
  Vector2 size{0, 0};
  Vector2 position{0, 0};
};

void Place(RectTransform& rect, const Placement& at);

// Whether a slot's picture keeps its own proportions inside the placed rectangle.
enum class Aspect { Preserve, Fill };

// The bare pieces the slot templates below are made of.
// A white picture at `at` that lets touches through (until the picture is a button).
Image& SlotImage(GameObject& parent, const std::string& name, const Placement& at, Aspect aspect = Aspect::Preserve);
// A white picture at `at` with a button that swaps sprites (normal, then pressed).
Button& SpriteSwapButton(GameObject& parent, const std::string& name, const Placement& at,
                         std::function<void()> onClick);
// Turns a slot picture into a button that takes touches; onClick may be empty.
Button& MakeClickable(Image& image, std::function<void()> onClick);
// A full-rectangle picture under a gradient in the style's colours (seen until the
// picture arrives).
Image& BackgroundImage(GameObject& parent, const std::string& name, const UiStyle& style);
// Runs onClick when the button is clicked, for as long as the button lives.
void OnClick(Button& button, std::function<void()> onClick);

// Where every screen's back button sits: the top-left corner.
inline constexpr Placement kBackButtonPlacement{.anchor = {0, 1}, .size = {150, 150}, .position = {110, -110}};

// A picture slot.
template <class Slot>
Slot& ImageSlot(GameObject& parent, const std::string& name, const Placement& at, Aspect aspect = Aspect::Preserve) {
  return SlotImage(parent, name, at, aspect).gameObject().template AddComponent<Slot>();
}

// A full-panel background picture slot.
template <class Slot>
Slot& BackgroundSlot(GameObject& parent, const std::string& name, const UiStyle& style) {
  return BackgroundImage(parent, name, style).gameObject().template AddComponent<Slot>();
}

// A button whose looks are the slot's pictures (normal, then pressed).
template <class Slot>
Slot& ButtonSlot(GameObject& parent, const std::string& name, const Placement& at,
                 std::function<void()> onClick = nullptr) {
  return SpriteSwapButton(parent, name, at, std::move(onClick)).gameObject().template AddComponent<Slot>();
}

// An icon button: one picture slot that takes touches.
template <class Slot>
Slot& IconSlot(GameObject& parent, const std::string& name, const Placement& at, std::function<void()> onClick) {
  Image& image = SlotImage(parent, name, at);
  Slot& slot = image.gameObject().template AddComponent<Slot>();
  MakeClickable(image, std::move(onClick));
  return slot;
}

// A back button slot in the top-left corner; onClick is where back leads.
template <class Slot>
Slot& BackButton(GameObject& parent, const std::string& name, std::function<void()> onClick) {
  return ButtonSlot<Slot>(parent, name, kBackButtonPlacement, std::move(onClick));
}

}  // namespace Terrace::Ui
