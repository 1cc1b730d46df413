/*
 * Turns the frame's queued input events into calls on UI handler components. A hook that runs
 * after input is read calls Process on the first enabled event system, and Process sends each
 * event to PointerDown, PointerMove or PointerUp with the state kept for that pointer id. Those
 * raycast the root canvases, record the hovered, pressed, clicked and dragged objects in weak
 * handles, and call handlers through Execute. Sync copies the handles into the event data, so it
 * has to run after they change and before the next handler reads them.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <memory>

#include "engine/core/player.h"
#include "engine/ui/event_handlers.h"

namespace Terrace {

EventSystem* EventSystem::Current(Player& player) { return UiEventSystems::Of(player).Current(); }

// The hook looks up Current at each call, so enabling or disabling a system takes effect without
// hooking again.
UiEventSystems::UiEventSystems(Player& player)
    : afterInputHook_(player.AddHook(FramePhase::AfterInput, [this] {
        if (EventSystem* events = Current()) events->Process();
      })) {}

UiEventSystems& UiEventSystems::Of(Player& player) {
  if (auto* systems = player.services().Find<UiEventSystems>()) return *systems;
  return player.services().Provide(std::make_shared<UiEventSystems>(player));
}

// Order matters: the front entry is the current system. Adding a listed one again leaves its place
// unchanged, while one that was removed and comes back goes to the end.
void UiEventSystems::Add(EventSystem& e) {
  if (std::find(systems_.begin(), systems_.end(), &e) == systems_.end()) systems_.push_back(&e);
}
void UiEventSystems::Remove(EventSystem& e) { std::erase(systems_, &e); }

void EventSystem::OnEnable() {
  pointers_.clear();  // presses from before a disable are gone
  UiEventSystems::Of(player()).Add(*this);
}

void EventSystem::OnDisable() {
  UiEventSystems::Of(player()).Remove(*this);
}

// The new selection is stored before any handler runs, so OnDeselect already sees it. If
// OnDeselect selects something else, the check before OnSelect fails and this object gets no call.
void EventSystem::SetSelected(GameObject* object) {
  GameObject* old = selected_.Get();
  if (old == object) return;
  selected_ = object;
  if (old) Execute<DeselectHandler>(old, [](DeselectHandler& h) { h.OnDeselect(); });
  if (object && selected_.Get() == object) Execute<SelectHandler>(object, [](SelectHandler& h) { h.OnSelect(); });
}

std::optional<UiRaycastHit> EventSystem::RaycastAll(Vector2 p) const {
  const std::vector<Canvas*>& canvases = UiCanvases::Of(player()).RootCanvases();
  // The list is in drawing order, so walking it backwards makes the canvas drawn last win.
  for (size_t i = canvases.size(); i > 0; --i)
    if (auto hit = canvases[i - 1]->Raycast(p)) return hit;
  return std::nullopt;
}

GameObject* EventSystem::HitForInput(Vector2 p) const {
  auto hit = RaycastAll(p);
  // A hit under a non-interactable group stops the pointer without reaching anything.
  return hit && hit->interactable ? hit->gameObject : nullptr;
}

// Casts afresh at the pointer's last position, or at the mouse position for an id with no state.
// Gives false under a non-interactable group, although such a hit still blocks the pointer.
bool EventSystem::IsPointerOverUi(int pointerId) const {
  auto it = pointers_.find(pointerId);
  const Vector2 p = it != pointers_.end() ? it->second.data.position : player().input().MousePosition();
  return HitForInput(p) != nullptr;
}

void EventSystem::Sync(PointerState& s) {
  s.data.pointerEnter = s.enter.Get();
  s.data.pointerPress = s.press.Get();
  s.data.pointerDrag = s.drag.Get();
}

// Moving from a child B to its sibling C under parent A exits B and enters C; A is in both chains
// and hears nothing. Exits run from the child upwards, enters from the root downwards.
void EventSystem::SetHover(PointerState& s, GameObject* target) {
  GameObject* old = s.enter.Get();
  if (old == target) return;
  // Exit the old chain below the common ancestor, enter the new one. The chains' storage
  // is kept (taken out while in use, as a handler may move the pointer again).
  std::vector<GameObject*> oldChain = std::move(oldChain_), newChain = std::move(newChain_);
  oldChain.clear();
  newChain.clear();
  for (Transform* t = old ? &old->transform() : nullptr; t; t = t->Parent()) oldChain.push_back(&t->gameObject());
  for (Transform* t = target ? &target->transform() : nullptr; t; t = t->Parent()) newChain.push_back(&t->gameObject());
  // Set before the handlers run, so a nested call compares against the new target.
  s.enter = target;
  Sync(s);
  for (GameObject* o : oldChain)
    if (std::find(newChain.begin(), newChain.end(), o) == newChain.end())
      Execute<PointerExitHandler>(o, [&](PointerExitHandler& h) { h.OnPointerExit(s.data); });
  for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
    if (std::find(oldChain.begin(), oldChain.end(), *it) == oldChain.end())
      Execute<PointerEnterHandler>(*it, [&](PointerEnterHandler& h) { h.OnPointerEnter(s.data); });
  oldChain_ = std::move(oldChain);
  newChain_ = std::move(newChain);
}

void EventSystem::PointerDown(PointerState& s, Vector2 position) {
  // A pointer that was not down has no movement to report, so its delta starts at zero.
  s.data.delta = s.down ? position - s.data.position : Vector2{0, 0};
  s.data.position = position;
  s.data.pressPosition = position;
  s.data.dragging = false;
  s.data.eligibleForClick = true;
  s.down = true;
  // A press that begins on a UI element (even one a non-interactable group swallows) is the
  // UI's: the game's pointer queries do not see it until it lifts.
  const auto anyHit = RaycastAll(position);
  player().input().ClaimPointer(s.data.pointerId, anyHit.has_value());
  GameObject* hit = anyHit && anyHit->interactable ? anyHit->gameObject : nullptr;
  SetHover(s, hit);

  GameObject* pressed = FindHandlerObject<PointerDownHandler>(hit);
  GameObject* click = FindHandlerObject<PointerClickHandler>(hit);
  GameObject* drag = FindHandlerObject<DragHandler>(hit);
  // An object that only handles clicks still counts as pressed, and so appears as pointerPress.
  s.press = pressed ? pressed : click;
  s.click = click;
  s.drag = drag;
  Sync(s);
  // A press on something without a select handler above it passes nullptr and clears the
  // selection.
  SetSelected(FindHandlerObject<SelectHandler>(hit));
  if (pressed) Execute<PointerDownHandler>(pressed, [&](PointerDownHandler& h) { h.OnPointerDown(s.data); });
  if (GameObject* d = s.drag.Get())
    Execute<InitializePotentialDragHandler>(d, [&](InitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(s.data); });
}

void EventSystem::PointerMove(PointerState& s, Vector2 position) {
  s.data.delta = position - s.data.position;
  s.data.position = position;
  SetHover(s, HitForInput(position));
  if (!s.down) return;
  GameObject* drag = s.drag.Get();
  if (!drag) return;
  // With the default threshold of 10, a press at (100, 100) moved to (106, 108) is exactly 10
  // pixels away and starts a drag; (105, 105) is about 7 and does not. The same move then sends
  // OnBeginDrag followed by OnDrag.
  if (!s.data.dragging && glm::length(position - s.data.pressPosition) >= dragThreshold) {
    s.data.dragging = true;
    s.data.eligibleForClick = false;
    Sync(s);
    Execute<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.OnBeginDrag(s.data); });
    // A press on something else (a button in a scrolling list) lets go once the drag starts.
    if (GameObject* pressed = s.press.Get(); pressed && pressed != drag) {
      Execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.OnPointerUp(s.data); });
      s.press.Reset();
    }
    s.click.Reset();
    Sync(s);
  }
  if (s.data.dragging && s.drag.Get())
    Execute<DragHandler>(s.drag.Get(), [&](DragHandler& h) { h.OnDrag(s.data); });
}

void EventSystem::PointerUp(PointerState& s, Vector2 position) {
  // A lift without a known press, such as one made before the states were cleared on enable, sends
  // nothing.
  if (!s.down) return;
  // A lift at a new position counts as a move first, so it can still start a drag and cancel the
  // click.
  if (position != s.data.position) PointerMove(s, position);
  s.data.delta = {0, 0};
  Sync(s);
  if (GameObject* pressed = s.press.Get())
    Execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.OnPointerUp(s.data); });
  GameObject* click = s.click.Get();
  // The release must resolve to the same click handler as the press, though the objects hit may be
  // different children of it.
  if (click && s.data.eligibleForClick && FindHandlerObject<PointerClickHandler>(HitForInput(position)) == click) {
    const double now = player().time().unscaledTime;
    // After a click counted 1 at 5.0 s, one at 5.2 s counts 2, and one at 5.6 s starts again at 1
    // because the gap is 0.4 s.
    s.data.clickCount = now - s.data.clickTime < 0.3 ? s.data.clickCount + 1 : 1;
    s.data.clickTime = now;
    Execute<PointerClickHandler>(click, [&](PointerClickHandler& h) { h.OnPointerClick(s.data); });
  }
  if (s.data.dragging)
    if (GameObject* drag = s.drag.Get()) Execute<EndDragHandler>(drag, [&](EndDragHandler& h) { h.OnEndDrag(s.data); });
  // Cleared after the handlers, so OnPointerUp and OnEndDrag can still read dragging as true.
  s.down = false;
  s.data.dragging = false;
  s.data.eligibleForClick = false;
  s.press.Reset();
  s.click.Reset();
  s.drag.Reset();
  Sync(s);
}

void EventSystem::Process() {
  const int64_t frame = player().time().frameCount;
  // Both the input hook and Update call this; the frame number makes the second call in a frame do
  // nothing.
  if (processedFrame_ == frame) return;
  processedFrame_ = frame;
  // A copy, as handlers may queue input or change the tree; its storage is kept (taken
  // out while in use, in case a handler makes the system process again).
  std::vector<InputEvent> events = std::move(eventsCopy_);
  events.assign(player().input().FrameEvents().begin(), player().input().FrameEvents().end());
  for (const InputEvent& e : events) {
    using K = InputEvent::Kind;
    switch (e.kind) {
      case K::PointerDown: {
        PointerState& s = pointers_[e.pointerId];
        s.data.pointerId = e.pointerId;
        PointerDown(s, e.position);
        break;
      }
      case K::PointerMove: {
        PointerState& s = pointers_[e.pointerId];
        s.data.pointerId = e.pointerId;
        PointerMove(s, e.position);
        break;
      }
      case K::PointerUp: {
        PointerState& s = pointers_[e.pointerId];
        s.data.pointerId = e.pointerId;
        PointerUp(s, e.position);
        // A finger that lifts is gone; the mouse keeps hovering.
        if (e.pointerId != 0) {
          // The exit handlers need the state, so they run before it is erased.
          SetHover(s, nullptr);
          pointers_.erase(e.pointerId);
        }
        break;
      }
      case K::KeyDown:
        if (e.key == KeyCode::Escape) BackPressed.Raise();
        break;
      default:
        break;
    }
  }
  events.clear();
  eventsCopy_ = std::move(events);
}

}  // namespace Terrace
