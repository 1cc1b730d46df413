// Class-wide single instances (a feature's `Instance`, `share` or `instance`): the first
// object of the class created wins; the field is cleared when that object is destroyed.
// Later objects of the class exist normally but are not reachable through the field.
// The field lives in the registry of the player the object was created in (see
// player_state.h): `T::Instance()` answers for the current player, and nullptr outside any
// player (an assertion in debug builds).
#pragma once

#include "engine/core/player_state.h"

namespace Terrace {

template <class T>
class SingleInstance {
 public:
  static T* Instance() {
    StateRegistry* registry = CurrentState();
    assert(registry && "T::Instance() read outside any player: run it from the player or enter a StateScope");
    return registry ? static_cast<T*>(Field(*registry)) : nullptr;
  }

 protected:
  SingleInstance() : registry_(CurrentState()) {
    assert(registry_ && "a single instance created outside any player");
    if (registry_ && !Field(*registry_)) Field(*registry_) = this;
  }
  ~SingleInstance() {
    if (registry_ && Field(*registry_) == this) Field(*registry_) = nullptr;
  }
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  static SingleInstance*& Field(StateRegistry& registry) { return registry.Get<SingleInstance, SingleInstance*>(); }
  StateRegistry* registry_;  // outlives every object of its player
};

}  // namespace Terrace
