// Frame-driven behaviour attached to a GameObject. Subclasses override the moments they
// need; the Player calls them in the order written in player.cpp. A component owns its
// tasks, delayed calls and kept subscriptions; all of them end when it is destroyed,
// and tasks also end when its object is deactivated.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/collision.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/object_host.h"
#include "engine/core/task_scheduler.h"

namespace Terrace {

class GameObject;
class Transform;
class Player;
struct Time;

// A constant whose address names a component type: a component made by AddComponent<T>
// carries T's, so that finding a final type compares one pointer instead of casting.
template <class T>
inline constexpr char kComponentTypeTag = 0;

// Bits for the base classes that frame code looks for among every object's components:
// such a base declares `static constexpr uint32_t kComponentKind` and
// `using ComponentKindOwner = itself;`, AddComponent records the bits of what it makes,
// and finding that base tests a bit instead of casting.
namespace ComponentKinds {
inline constexpr uint32_t kRenderer = 1u << 0;   // engine/render: RenderComponent
inline constexpr uint32_t kUiGraphic = 1u << 1;  // engine/ui: Graphic
}  // namespace ComponentKinds

template <class T>
concept DeclaresComponentKind = requires {
  { T::kComponentKind } -> std::convertible_to<uint32_t>;
  requires std::is_same_v<typename T::ComponentKindOwner, T>;
};

template <class T>
constexpr uint32_t ComponentKindsOf() {
  if constexpr (requires { T::kComponentKind; }) return T::kComponentKind;
  else return 0;
}

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  Player& player() const;
  const Time& time() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const { return live_; }
  bool Destroyed() const { return destroyPending_; }

  template <class T>
  T* GetComponent() const;

  // Tasks
  TaskId StartCoroutine(Task task);
  void StopCoroutine(TaskId id);
  void StopAllCoroutines();

  // Delayed and repeated calls of the component's own operations, e.g.
  // Invoke(&Ball::Reset, 1.5f); InvokeRepeating(&Clock::Tick, 0, 1); CancelInvoke(&Ball::Reset).
  template <class C>
  void Invoke(void (C::*operation)(), float delay) {
    InvokeImpl(KeyOf(operation), [this, operation] { (static_cast<C*>(this)->*operation)(); }, delay, 0);
  }
  template <class C>
  void InvokeRepeating(void (C::*operation)(), float delay, float repeatRate);
  template <class C>
  void CancelInvoke(void (C::*operation)()) {
    const KeyBytes<decltype(operation)> key(operation);
    CancelInvokeImpl(key.View());
  }
  void CancelInvoke();
  template <class C>
  bool IsInvoking(void (C::*operation)()) const {
    const KeyBytes<decltype(operation)> key(operation);
    return IsInvokingImpl(key.View());
  }
  bool IsInvoking() const;

  // Keeps a subscription until the component is destroyed (or the returned one is cancelled).
  Subscription& Keep(Subscription subscription);

  std::weak_ptr<const void> LifetimeToken() const { return lifetime_.Watch(); }

 protected:
  // Moments. Awake runs once when the object is first active; OnEnable each time the
  // component becomes active and enabled; Start once before its first frame step.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}

 private:
  friend class GameObject;
  friend class Player;
  friend struct ContactMoments;

  template <class F>
  static std::string KeyOf(F f) {
    std::string key(sizeof f, '\0');
    std::memcpy(key.data(), &f, sizeof f);
    return key;
  }
  // The same bytes on the stack, for a lookup (a member pointer is longer than a short
  // string, so KeyOf allocates).
  template <class F>
  struct KeyBytes {
    explicit KeyBytes(F f) { std::memcpy(bytes, &f, sizeof f); }
    std::string_view View() const { return {bytes, sizeof bytes}; }
    char bytes[sizeof(F)];
  };
  void InvokeImpl(std::string key, std::function<void()> call, float delay, float rate);
  void CancelInvokeImpl(std::string_view key);
  bool IsInvokingImpl(std::string_view key) const;
  // Brings Awake/OnEnable/OnDisable up to date with the enabled flag and the object.
  void Refresh();

  GameObject* gameObject_ = nullptr;
  ObjectHost* host_ = nullptr;  // the object, as its components see it (set with gameObject_)
  const void* typeTag_ = nullptr;  // the type AddComponent made
  uint32_t kinds_ = 0;             // its ComponentKinds bits
  Lifetime lifetime_;
  std::vector<Subscription> kept_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;
  bool started_ = false;
  bool destroyPending_ = false;
  bool destroyed_ = false;
};

template <class C>
void Component::InvokeRepeating(void (C::*operation)(), float delay, float repeatRate) {
  InvokeImpl(KeyOf(operation), [this, operation] { (static_cast<C*>(this)->*operation)(); }, delay, repeatRate);
}

}  // namespace Terrace
