// A group over a subtree of the UI: its alpha multiplies every graphic below (nested groups
// multiply), `interactable` false disables every selectable and handler below, and
// `blocksRaycasts` false lets the pointer pass through the subtree to what lies behind.
// A component on any UI object; it only holds values, the canvas reads them.
#pragma once

#include "engine/core/component.h"

namespace Terrace {

class GameObject;

class CanvasGroup final : public Component {
 public:
  float alpha = 1;  // 0..1
  bool interactable = true;
  bool blocksRaycasts = true;
};

// The product of the enabled groups' alpha from the object up to its root.
float GroupAlpha(const GameObject& object);
// False when any enabled group from the object up to its root is not interactable.
bool GroupsAllowInteraction(const GameObject& object);
// False when any enabled group from the object up to its root does not block raycasts.
bool GroupsBlockRaycasts(const GameObject& object);

}  // namespace Terrace
