// Fading UI: a canvas group's alpha or a graphic's alpha tweened over a time, with the
// group's input switched at once (a screen that fades out stops taking touches as the
// fade starts). Helpers over the Tweens service; the tween ends with its owner or with
// the faded component, whichever goes first. They own nothing.
#pragma once

#include <functional>

#include "engine/anim/tween.h"

namespace Terrace {

class CanvasGroup;
class Graphic;

// What a fade does to the group's input when it starts.
enum class GroupInput { Keep, Accept, Ignore };

namespace Ui {

// Fades the group to `alpha` over `seconds` (0: at once, still reported on the next
// frame's tween step) and calls onDone at the end. Accept sets interactable and
// blocksRaycasts, Ignore clears both. A fade started on a group stops the group's earlier
// fade where it stands. Installs the player's Tweens service if it has none.
Tween FadeGroup(const TweenOwner& owner, CanvasGroup& group, float alpha, float seconds,
                GroupInput input = GroupInput::Keep, std::function<void()> onDone = nullptr);
// Fades the graphic's colour alpha (a text, an image) to `alpha` over `seconds`.
Tween FadeGraphic(const TweenOwner& owner, Graphic& graphic, float alpha, float seconds,
                  std::function<void()> onDone = nullptr);

}  // namespace Ui
}  // namespace Terrace
