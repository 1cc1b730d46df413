/*
 * Gives each graphic its rectangle, adding a missing RectTransform in Awake, and hit-tests against
 * that rectangle by default.
 */
#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace Terrace {

RectTransform& Graphic::rectTransform() const { return RectOf(gameObject()); }

void Graphic::Awake() { RectOf(gameObject()); }

bool Graphic::HitTest(Vector2 localPoint) const { return rectTransform().Rect().Contains(localPoint); }

}  // namespace Terrace
