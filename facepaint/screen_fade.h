// The face paint screens' fade: after `wait` seconds the object's canvas group fades to
// `alpha` over half a second, taking touches only when it fades in. A task on the asking
// component; it ends with that component. Owns nothing.
#pragma once

#include "common/ui_kit/canvas_fade.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/task.h"
#include "engine/ui/canvas_group.h"

namespace Facepaint {

inline Terrace::Task FadeScreenAfter(Terrace::Component& owner, Terrace::Weak<Terrace::GameObject> target, float wait,
                                     float alpha) {
  co_await Terrace::WaitForSeconds{wait};
  Terrace::GameObject* object = target.Get();
  if (!object) co_return;
  auto* group = object->GetComponent<Terrace::CanvasGroup>();
  if (!group) co_return;
  Terrace::Ui::FadeGroup(owner, *group, alpha, 0.5f,
                         alpha > 0 ? Terrace::GroupInput::Accept : Terrace::GroupInput::Ignore);
}

}  // namespace Facepaint
