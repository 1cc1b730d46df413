/*
 * Keeps the registered canvases, event systems and trigger areas and drives them from hooks in the
 * player's frame. Input goes to the first event system, trigger pairs are compared after each
 * fixed step, and root canvases are built into draw lists when the overlay is about to render. The
 * contacts list carries touching pairs from one step to the next, which is how enter, stay and
 * exit are told apart.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/ui_overlay.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_trigger_area.h"

namespace Terrace {

UiSystem::UiSystem(Player& player) : player_(player) {
  fixedStepHook_ = player_.AddHook(FramePhase::AfterFixedStep, [this] { StepTriggers(); });
  frameStartHook_ = player_.AddHook(FramePhase::FrameStart, [this] { LinkOverlay(); });
  // The UI reacts to this frame's input before any component's frame step sees it.
  afterInputHook_ = player_.AddHook(FramePhase::AfterInput, [this] {
    if (EventSystem* events = CurrentEventSystem()) events->Process();
  });
  // An overlay that already exists is linked at once instead of at the next frame start.
  LinkOverlay();
}

void UiSystem::LinkOverlay() {
  UiOverlay* overlay = player_.services().Find<UiOverlay>();
  // Runs every frame, so an unchanged overlay must not be subscribed to again.
  if (overlay == linkedOverlay_) return;
  linkedOverlay_ = overlay;
  overlayHook_ = overlay ? overlay->beforeRender.Subscribe([this] { SubmitToOverlay(); }) : Subscription{};
}

void UiSystem::SubmitToOverlay() {
  if (!linkedOverlay_) return;
  for (Canvas* canvas : RootCanvases()) {
    // Each canvas gets its own list because the overlay takes a sort order per submission.
    UiDrawList list;
    canvas->BuildInto(list);
    linkedOverlay_->Submit(std::move(list), canvas->sortOrder);
  }
}

void UiSystem::BuildOverlay(UiDrawList& out) const {
  out.Clear();
  for (Canvas* canvas : RootCanvases()) canvas->BuildInto(out);
}

UiSystem& UiSystem::Of(Player& player) {
  if (auto* s = player.services().Find<UiSystem>()) return *s;
  return player.services().Provide(std::make_shared<UiSystem>(player));
}

std::vector<Canvas*> UiSystem::RootCanvases() const {
  std::vector<Canvas*> out;
  for (Canvas* c : canvases_)
    if (c->IsRootCanvas()) out.push_back(c);
  // The sort must be stable: canvases with equal sortOrder keep their registration order instead
  // of swapping places.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

// When the front one is removed, the next registered event system takes over.
EventSystem* UiSystem::CurrentEventSystem() const { return eventSystems_.empty() ? nullptr : eventSystems_.front(); }

void UiSystem::Add(Canvas& c) {
  if (std::find(canvases_.begin(), canvases_.end(), &c) == canvases_.end()) canvases_.push_back(&c);
}
void UiSystem::Remove(Canvas& c) { std::erase(canvases_, &c); }
void UiSystem::Add(EventSystem& e) {
  if (std::find(eventSystems_.begin(), eventSystems_.end(), &e) == eventSystems_.end()) eventSystems_.push_back(&e);
}
void UiSystem::Remove(EventSystem& e) { std::erase(eventSystems_, &e); }
void UiSystem::Add(UiTriggerArea& a) {
  // A second entry would pair with each neighbour twice and report Enter and Stay in the same
  // step.
  if (std::find(areas_.begin(), areas_.end(), &a) == areas_.end()) areas_.push_back(&a);
}
void UiSystem::Remove(UiTriggerArea& a) {
  std::erase(areas_, &a);
  // Contacts end when an area is disabled or destroyed, while both sides still exist.
  std::vector<Contact> ended;
  for (auto it = contacts_.begin(); it != contacts_.end();) {
    if (it->a == &a || it->b == &a) {
      // Taken out of the list before any handler runs: a handler may disable another area and
      // re-enter Remove, which would invalidate this iterator.
      ended.push_back(*it);
      it = contacts_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& c : ended) {
    UiTriggerArea* x = c.a.Get();
    UiTriggerArea* y = c.b.Get();
    if (!x || !y) continue;
    x->Notify(UiTriggerArea::Phase::Exit, *y);
    // The first callback may have destroyed either side, so both handles are asked again.
    if (c.a && c.b) y->Notify(UiTriggerArea::Phase::Exit, *x);
  }
}

// Clears the touching marks, scans the pairs, drops contacts left unmarked and only then makes the
// calls. Two areas that overlap for two steps and then part get Enter, Stay and Exit, one per
// step.
void UiSystem::StepTriggers() {
  struct Call {
    UiTriggerArea::Phase phase;
    // Weak, because an earlier call in the same batch may destroy an area that a later one names.
    Weak<UiTriggerArea> a, b;
  };
  std::vector<Call> calls;
  for (auto& c : contacts_) c.touching = false;

  const auto live = [](UiTriggerArea* a) { return a && a->IsActiveAndEnabled() && !a->Destroyed(); };
  for (size_t i = 0; i < areas_.size(); ++i) {
    // Starting at i + 1 tests each pair once: four areas make six tests.
    for (size_t j = i + 1; j < areas_.size(); ++j) {
      UiTriggerArea* a = areas_[i];
      UiTriggerArea* b = areas_[j];
      if (&a->gameObject() == &b->gameObject() || !a->Overlaps(*b)) continue;
      auto it = std::find_if(contacts_.begin(), contacts_.end(), [&](const Contact& c) {
        return (c.a == a && c.b == b) || (c.a == b && c.b == a);
      });
      if (it == contacts_.end()) {
        contacts_.push_back(Contact{a, b, true});
        calls.push_back({UiTriggerArea::Phase::Enter, a, b});
      } else {
        it->touching = true;
        calls.push_back({UiTriggerArea::Phase::Stay, it->a, it->b});
      }
    }
  }
  // Contacts that ended: apart now, or one side disabled or destroyed.
  for (auto it = contacts_.begin(); it != contacts_.end();) {
    if (it->touching && live(it->a.Get()) && live(it->b.Get())) {
      ++it;
      continue;
    }
    calls.push_back({UiTriggerArea::Phase::Exit, it->a, it->b});
    it = contacts_.erase(it);
  }
  // Callbacks run after the scan, so a handler that moves or destroys areas cannot upset it.
  for (auto& call : calls) {
    UiTriggerArea* a = call.a.Get();
    UiTriggerArea* b = call.b.Get();
    if (!a || !b) continue;
    // An earlier callback may have disabled a side. Enter and Stay are then dropped, while Exit
    // still goes through so that the partner learns of the end.
    if (call.phase != UiTriggerArea::Phase::Exit && (!live(a) || !live(b))) continue;
    if (!a->Destroyed()) a->Notify(call.phase, *b);
    if (call.b && !b->Destroyed() && call.a) b->Notify(call.phase, *a);
  }
}

}  // namespace Terrace
