// An object of a scene: a name, a tag, an active flag, a transform (which holds the
// parent and children) and components looked up by type. Created and owned by the Player
// (through a scene); destroyed only at the end of a frame (Player::Destroy).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/object_host.h"
#include "engine/core/player_state.h"
#include "engine/core/transform.h"

namespace Terrace {

class Player;
struct Scene;

enum class IncludeInactive { No, Yes };

class GameObject : private ObjectHost {
 public:
  GameObject(PlayerHost& host, Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Player& player() const { return *player_; }
  // The scene of the object's root.
  Scene& scene() const;

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }
  bool Destroyed() const { return destroyPending_; }

  // A child object, created active, at the parent's origin.
  GameObject& CreateChild(std::string childName);

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    StateScope scope(PlayerState());  // a single instance registers with this object's player
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    owned->typeTag_ = &kComponentTypeTag<T>;
    owned->kinds_ = ComponentKindsOf<T>();
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (T* t = As<T>(*c); t && !c->destroyPending_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    ForEachComponent<T>([&](T& t) { out.push_back(&t); });
    return out;
  }
  // Calls f(T&) for each component of type T not being destroyed, in order, without a
  // container (frame code walks components this way).
  template <class T, class F>
  void ForEachComponent(F&& f) const {
    for (size_t i = 0; i < components_.size(); ++i)
      if (T* t = As<T>(*components_[i]); t && !components_[i]->destroyPending_) f(*t);
  }
  // The component as a T, or nullptr: a final T by its type tag, a base with a kind by
  // its bit, others by a cast.
  template <class T>
  static T* As(Component& c) {
    if constexpr (std::is_final_v<T>) {
      return c.typeTag_ == &kComponentTypeTag<T> ? static_cast<T*>(&c) : nullptr;
    } else if constexpr (DeclaresComponentKind<T>) {
      return (c.kinds_ & T::kComponentKind) ? static_cast<T*>(&c) : nullptr;
    } else {
      return dynamic_cast<T*>(&c);
    }
  }
  // Changes whenever a component is added or is to be destroyed, so that a lookup can be kept.
  uint32_t ComponentsVersion() const { return componentsVersion_; }
  // Depth first, this object included; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(IncludeInactive inactive = IncludeInactive::No) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(IncludeInactive inactive = IncludeInactive::No) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  std::weak_ptr<const void> LifetimeToken() const { return lifetime_.Watch(); }

 private:
  friend class Player;
  friend class Transform;
  void Attach(std::unique_ptr<Component> component);
  StateRegistry& PlayerState() const;
  // After a parent change: runs OnEnable/OnDisable where active-in-hierarchy changed.
  void OnHierarchyChanged(bool wasActiveInHierarchy);
  void RefreshSubtree();

  // The door its transform and components use.
  Transform& HostTransform() override { return transform_; }
  Player& HostPlayer() const override { return *player_; }
  const Time& HostTime() const override { return host_->HostTime(); }
  TaskScheduler& HostTasks() const override { return host_->HostTasks(); }
  bool HostBuildingScene() const override { return host_->HostBuildingScene(); }
  bool HostActiveInHierarchy() const override { return ActiveInHierarchy(); }
  const std::string& HostName() const override { return name; }
  void HostHierarchyMoved() override { host_->HostHierarchyMoved(); }
  void HostHierarchyChanged(bool wasActiveInHierarchy) override { OnHierarchyChanged(wasActiveInHierarchy); }
  void HostComponentWentLive() override { host_->HostComponentWentLive(); }

  PlayerHost* host_;
  Player* player_;
  Scene* scene_;  // meaningful on roots; children follow their root
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  Lifetime lifetime_;
  uint32_t componentsVersion_ = 0;
  bool activeSelf_ = true;
  bool destroyPending_ = false;
  bool dead_ = false;
};

template <class T>
T* GameObject::GetComponentInChildren(IncludeInactive inactive) const {
  if (inactive == IncludeInactive::No && !ActiveInHierarchy()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.Children())
    if (T* t = child->gameObject().GetComponentInChildren<T>(inactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(IncludeInactive inactive) const {
  std::vector<T*> out;
  if (inactive == IncludeInactive::No && !ActiveInHierarchy()) return out;
  ForEachComponent<T>([&](T& t) { out.push_back(&t); });
  for (Transform* child : transform_.Children())
    for (T* t : child->gameObject().GetComponentsInChildren<T>(inactive)) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->Parent())
    if (T* c = t->gameObject().GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

}  // namespace Terrace
