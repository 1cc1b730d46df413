/*
 * Keeps components in step with the transform tree: an object counts as active only if its own
 * flag and those of its ancestors are set. SetActive and parent changes compare that state before
 * and after, and a difference sends RefreshSubtree down through components and children.
 */
#include "engine/core/game_object.h"

namespace Terrace {

GameObject::GameObject(PlayerHost& host, Scene& scene, std::string objectName)
    : name(std::move(objectName)), host_(&host), player_(&host.HostPlayer()), scene_(&scene), transform_(*this, *this) {}

GameObject::~GameObject() = default;

Scene& GameObject::scene() const {
  const Transform* t = &transform_;
  while (t->Parent()) t = t->Parent();
  return *t->gameObject().scene_;
}

bool GameObject::ActiveInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->Parent())
    if (!t->gameObject().activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Must be read before the flag changes. Under an inactive parent it is false both before and
  // after, so nothing is refreshed.
  const bool was = ActiveInHierarchy();
  activeSelf_ = active;
  OnHierarchyChanged(was);
}

void GameObject::OnHierarchyChanged(bool wasActiveInHierarchy) {
  const bool now = ActiveInHierarchy();
  if (now == wasActiveInHierarchy) return;
  RefreshSubtree();
}

void GameObject::RefreshSubtree() {
  const bool active = ActiveInHierarchy();
  // Children whose own flag keeps them inactive are not affected.
  for (auto& c : components_) {
    // Runs before Refresh, so OnDisable finds the tasks already stopped, and StartCoroutine there
    // returns 0.
    if (!active) host_->HostTasks().StopAll(*c);  // deactivation ends the object's tasks
    c->Refresh();
  }
  const auto children = transform_.Children();  // a moment may reparent
  for (Transform* child : children)
    if (child->gameObject().activeSelf_) child->gameObject().RefreshSubtree();
}

GameObject& GameObject::CreateChild(std::string childName) {
  GameObject& child = host_->HostCreateObject(std::move(childName));
  child.transform().SetParent(&transform_, WorldPositionStays::No);
  return child;
}

StateRegistry& GameObject::PlayerState() const { return host_->HostState(); }

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  // Both pointers must be set before HostRegister: Refresh does nothing without gameObject_ and
  // calls through host_.
  c.gameObject_ = this;
  c.host_ = this;
  components_.push_back(std::move(component));
  ++componentsVersion_;
  host_->HostRegister(c);
}

}  // namespace Terrace
