/*
 * Turns the enabled flag and the object's active state into Awake, OnEnable and OnDisable calls,
 * and passes tasks, delayed calls and lookups on to the host. SetEnabled and the object's subtree
 * walk both end in Refresh, which acts only when the wanted state differs from live_. The host is
 * set on attaching, so a constructor cannot use these calls.
 */
#include "engine/core/component.h"

#include "engine/core/object_host.h"

namespace Terrace {

Component::~Component() = default;

Transform& Component::transform() const { return host_->HostTransform(); }
Player& Component::player() const { return host_->HostPlayer(); }
const Time& Component::time() const { return host_->HostTime(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Refresh();
}

void Component::Refresh() {
  if (destroyed_ || !gameObject_) return;
  if (host_->HostBuildingScene()) return;  // woken once the scene is built
  // The enabled flag is left out here: a disabled component on an active object still gets Awake,
  // but no OnEnable.
  const bool objectActive = host_->HostActiveInHierarchy() && !destroyPending_;
  if (objectActive && !awoken_) {
    // Set before the call, so a Refresh made from inside Awake does not run it again.
    awoken_ = true;
    Awake();
    if (destroyed_) return;
  }
  // Reads enabled_ after Awake: if Awake calls SetEnabled(false), live is false, equals live_, and
  // OnEnable is skipped.
  const bool live = objectActive && enabled_ && awoken_;
  if (live == live_) return;
  live_ = live;
  if (live) {
    if (!started_) host_->HostComponentWentLive();
    OnEnable();
  } else {
    OnDisable();
  }
}

TaskId Component::StartCoroutine(Task task) {
  if (!host_->HostActiveInHierarchy() || destroyPending_) return 0;  // an inactive object runs no tasks
  return host_->HostTasks().Start(*this, std::move(task));
}

void Component::StopCoroutine(TaskId id) { host_->HostTasks().Stop(id); }
void Component::StopAllCoroutines() { host_->HostTasks().StopAll(*this); }

void Component::InvokeImpl(std::string key, std::function<void()> call, float delay, float rate) {
  host_->HostTasks().Invoke(*this, std::move(key), std::move(call), delay, rate);
}
void Component::CancelInvokeImpl(std::string_view key) { host_->HostTasks().CancelInvoke(*this, key); }
void Component::CancelInvoke() { host_->HostTasks().CancelInvokes(*this); }
bool Component::IsInvokingImpl(std::string_view key) const { return host_->HostTasks().IsInvoking(*this, key); }
bool Component::IsInvoking() const { return host_->HostTasks().IsInvoking(*this); }

// The reference points into kept_, so a later Keep may invalidate it.
Subscription& Component::Keep(Subscription subscription) {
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
