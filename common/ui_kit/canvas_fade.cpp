/*
 * Fades a group's or a graphic's alpha with a tween that writes through a captured pointer. A
 * group's running tween is remembered on its own object, so the next fade can find and kill it; a
 * graphic keeps no such record, and a caller stops its fade through the returned Tween.
 */
#include "common/ui_kit/canvas_fade.h"

#include <utility>

#include "engine/anim/tweens.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace Terrace::Ui {

namespace {
// Fades keep their tween here, so the next fade of the same group can stop the last one.
struct GroupFade final : Component {
  Tween tween;
};
}  // namespace

Tween FadeGroup(const TweenOwner& owner, CanvasGroup& group, float alpha, float seconds, GroupInput input,
                std::function<void()> onDone) {
  // Keep matches neither line and leaves both flags as they were.
  if (input == GroupInput::Accept) group.interactable = group.blocksRaycasts = true;
  if (input == GroupInput::Ignore) group.interactable = group.blocksRaycasts = false;
  GameObject& object = group.gameObject();
  auto* fade = object.GetComponent<GroupFade>();
  if (!fade) fade = &object.AddComponent<GroupFade>();
  fade->tween.Kill();
  CanvasGroup* g = &group;
  Tween tween = InstallTweens(group.player()).To<float>(
      owner, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, alpha, seconds);
  // The lambdas hold a raw pointer to the group, so the tween has to end with the group too, not
  // just with the caller's owner.
  tween.AddOwner(group);
  if (onDone) tween.OnComplete(std::move(onDone));
  fade->tween = tween;
  return tween;
}

Tween FadeGraphic(const TweenOwner& owner, Graphic& graphic, float alpha, float seconds,
                  std::function<void()> onDone) {
  Graphic* g = &graphic;
  Tween tween = InstallTweens(graphic.player()).To<float>(
      owner, [g] { return g->color.w; }, [g](float a) { g->color.w = a; }, alpha, seconds);
  tween.AddOwner(graphic);
  if (onDone) tween.OnComplete(std::move(onDone));
  return tween;
}

}  // namespace Terrace::Ui
