// Routes this frame's pointer events to the UI: each press goes to the topmost raycast
// target under the pointer, across root canvases from the highest sort order down
// (canvas groups that do not block raycasts let it through; under a non-interactable group
// the hit swallows the pointer and nothing reacts). From the hit object upwards it finds
// the handlers: down, up, click (release on the same object without a drag), drag begin,
// drag and drag end (after the pointer moved dragThreshold pixels), enter and exit, and
// it keeps the selected object. A press that begins on a UI element is the UI's: it marks
// the pointer taken in the player's input, so the game does not see it as a touch. The
// Escape key (the Android back key) raises BackPressed.
// A component; one per scene. It reads player().input() in its frame step.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/pointer_event.h"

namespace Terrace {

class EventSystem : public Component {
 public:
  float dragThreshold = 10;  // pixels the pointer moves before a drag begins
  Event<> BackPressed;

  // The player's current event system (the first one enabled), or nullptr.
  static EventSystem* Current(Player& player);

  GameObject* CurrentSelected() const { return selected_.Get(); }
  // Deselects the old object and selects the new one (nullptr: nothing).
  void SetSelected(GameObject* object);

  // The topmost hit under a screen point over every root canvas.
  std::optional<UiRaycastHit> RaycastAll(Vector2 screenPoint) const;
  // Whether the pointer is over an interactable UI element (to keep game input off it).
  bool IsPointerOverUi(int pointerId = 0) const;

  // Handles this frame's input once; the frame step calls it.
  void Process();

  // From `from` upwards, the first object with an enabled component of type H.
  template <class H>
  static GameObject* FindHandlerObject(GameObject* from);
  // Calls `call(handler)` on each enabled H component of `target`; whether there was one.
  template <class H, class F>
  static bool Execute(GameObject* target, F call);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override { Process(); }

 private:
  struct PointerState {
    PointerEventData data;
    Weak<GameObject> enter, press, click, drag;
    bool down = false;
  };
  void PointerDown(PointerState& s, Vector2 position);
  void PointerMove(PointerState& s, Vector2 position);
  void PointerUp(PointerState& s, Vector2 position);
  void SetHover(PointerState& s, GameObject* target);
  GameObject* HitForInput(Vector2 position) const;
  void Sync(PointerState& s);

  std::map<int, PointerState> pointers_;
  std::vector<GameObject*> oldChain_, newChain_;  // SetHover's storage
  std::vector<InputEvent> eventsCopy_;             // Process's storage
  Weak<GameObject> selected_;
  int64_t processedFrame_ = -1;
};

// The player's enabled event systems; the first one routes the frame's input right after
// it is read, before any component's frame step sees it. Created on first use by
// UiEventSystems::Of and kept in the player's services; an event system adds itself
// while enabled, and UiSystem reaches the same one.
class UiEventSystems {
 public:
  explicit UiEventSystems(Player& player);
  UiEventSystems(const UiEventSystems&) = delete;
  UiEventSystems& operator=(const UiEventSystems&) = delete;

  static UiEventSystems& Of(Player& player);

  EventSystem* Current() const { return systems_.empty() ? nullptr : systems_.front(); }
  void Add(EventSystem& system);
  void Remove(EventSystem& system);

 private:
  Subscription afterInputHook_;
  std::vector<EventSystem*> systems_;
};

template <class H>
GameObject* EventSystem::FindHandlerObject(GameObject* from) {
  for (Transform* t = from ? &from->transform() : nullptr; t; t = t->Parent()) {
    for (auto& c : t->gameObject().Components())
      if (dynamic_cast<H*>(c.get()) && c->IsActiveAndEnabled() && !c->Destroyed()) return &t->gameObject();
  }
  return nullptr;
}

template <class H, class F>
bool EventSystem::Execute(GameObject* target, F call) {
  if (!target || target->Destroyed()) return false;
  bool any = false;
  // Handlers may add components; walk by index over the ones present now.
  const size_t count = target->Components().size();
  for (size_t i = 0; i < count && i < target->Components().size(); ++i) {
    Component* c = target->Components()[i].get();
    auto* h = dynamic_cast<H*>(c);
    if (!h || !c->IsActiveAndEnabled() || c->Destroyed()) continue;
    any = true;
    call(*h);
  }
  return any;
}

}  // namespace Terrace
