#include "engine/ui/canvas_group.h"

#include "engine/core/game_object.h"

namespace Terrace {

namespace {
// Selectables ask this every frame: no container, and a group found by its type tag.
template <class F>
void ForEachGroup(const GameObject& object, F f) {
  for (const Transform* t = &object.transform(); t; t = t->Parent())
    t->gameObject().ForEachComponent<CanvasGroup>([&](CanvasGroup& g) {
      if (g.Enabled()) f(g);
    });
}
}  // namespace

float GroupAlpha(const GameObject& object) {
  float a = 1;
  ForEachGroup(object, [&](const CanvasGroup& g) { a *= g.alpha; });
  return a;
}

bool GroupsAllowInteraction(const GameObject& object) {
  bool ok = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
  return ok;
}

bool GroupsBlockRaycasts(const GameObject& object) {
  bool ok = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
  return ok;
}

}  // namespace Terrace
