/*
 * Derives whether a component is live from its object's active state and its own enabled flag, and
 * calls its moments when that changes. Refresh is the single place for this, reached from
 * SetEnabled and from the object's own refresh. Tasks and delayed calls are forwarded to the
 * player's scheduler with the component as owner.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/player.h"

namespace Terrace {

Component::~Component() = default;

// These accessors need the object pointer that GameObject::Attach sets, so they can't be used in a
// component's constructor.
Transform& Component::transform() const { return gameObject_->transform(); }
Player& Component::player() const { return gameObject_->player(); }
const Time& Component::time() const { return gameObject_->player().time(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Refresh();
}

void Component::Refresh() {
  if (destroyed_ || !gameObject_) return;
  Player& p = gameObject_->player();
  if (p.buildingScene_ > 0) return;  // woken once the scene is built
  const bool objectActive = gameObject_->ActiveInHierarchy() && !destroyPending_;
  if (objectActive && !awoken_) {
    // Set before the call, so a Refresh nested inside Awake does not run Awake again.
    awoken_ = true;
    Awake();
    if (destroyed_) return;
  }
  // enabled_ is read after Awake: a component that disables itself there gets no OnEnable, while
  // one that starts disabled still gets its Awake.
  const bool live = objectActive && enabled_ && awoken_;
  if (live == live_) return;
  // Stored before the moment runs, so a nested SetEnabled compares against the new state.
  live_ = live;
  if (live) {
    OnEnable();
  } else {
    OnDisable();
  }
}

TaskId Component::StartCoroutine(Task task) {
  if (!gameObject_->ActiveInHierarchy() || destroyPending_) return 0;  // an inactive object runs no tasks
  return player().tasks().Start(*this, std::move(task));
}

void Component::StopCoroutine(TaskId id) { player().tasks().Stop(id); }
void Component::StopAllCoroutines() { player().tasks().StopAll(*this); }

void Component::InvokeImpl(std::string key, std::function<void()> call, float delay, float rate) {
  player().tasks().Invoke(*this, std::move(key), std::move(call), delay, rate);
}
void Component::CancelInvokeImpl(const std::string& key) { player().tasks().CancelInvoke(*this, key); }
void Component::CancelInvoke() { player().tasks().CancelInvokes(*this); }
bool Component::IsInvokingImpl(const std::string& key) const { return player().tasks().IsInvoking(*this, key); }
bool Component::IsInvoking() const { return player().tasks().IsInvoking(*this); }

Subscription& Component::Keep(Subscription subscription) {
  // A later Keep may reallocate the vector, so the returned reference should not be held across
  // calls.
  kept_.push_back(std::move(subscription));
  return kept_.back();
}

void ContactMoments::TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
void ContactMoments::TriggerStay(Component& c, Collider& other) { c.OnTriggerStay(other); }
void ContactMoments::TriggerExit(Component& c, Collider& other) { c.OnTriggerExit(other); }
void ContactMoments::CollisionEnter(Component& c, const Collision& collision) { c.OnCollisionEnter(collision); }
void ContactMoments::CollisionStay(Component& c, const Collision& collision) { c.OnCollisionStay(collision); }
void ContactMoments::CollisionExit(Component& c, const Collision& collision) { c.OnCollisionExit(collision); }

}  // namespace Terrace
