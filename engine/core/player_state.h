// State that belongs to one player: its single instances, class-wide events and shared
// tables live in the StateRegistry the Player owns. The Player enters it (a StateScope) for
// all it runs: Boot, Step, Shutdown, focus and pause, creating objects and components.
// PlayerLocal<Key, V>() reads the innermost registry entered on this thread; outside any
// player it asserts in debug builds, and release builds read a per-thread registry of no player.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

namespace Terrace {

class StateRegistry {
 public:
  StateRegistry() = default;
  ~StateRegistry();
  StateRegistry(const StateRegistry&) = delete;
  StateRegistry& operator=(const StateRegistry&) = delete;

  // The value kept under `Key` (a tag type that names one slot), created value-initialised
  // on first use. One Key always comes with one V.
  template <class Key, class V>
  V& Get();

 private:
  struct SlotBase {
    virtual ~SlotBase() = default;
  };
  template <class V>
  struct Slot final : SlotBase {
    V value{};
  };
  std::vector<std::unique_ptr<SlotBase>> slots_;  // by slot index
};

// Enters a registry on this thread until destroyed. Scopes nest; one ended out of order
// is unlinked without disturbing the others. A scope ends on the thread that began it.
class StateScope {
 public:
  explicit StateScope(StateRegistry& registry);
  ~StateScope();
  StateScope(const StateScope&) = delete;
  StateScope& operator=(const StateScope&) = delete;

 private:
  StateRegistry* registry_;
  StateScope* outer_;
  friend StateRegistry* CurrentState();
};

// The innermost registry entered on this thread, or nullptr outside any player.
StateRegistry* CurrentState();

namespace Detail {
// A process-wide number per Key type (like a type id): the index of its slot in every registry.
std::size_t NextSlotIndex();
template <class Key>
std::size_t SlotIndex() {
  static const std::size_t index = NextSlotIndex();
  return index;
}
StateRegistry& DetachedState();
}  // namespace Detail

template <class Key, class V>
V& StateRegistry::Get() {
  const std::size_t i = Detail::SlotIndex<Key>();
  if (i >= slots_.size()) slots_.resize(i + 1);
  auto& slot = slots_[i];
  if (!slot) slot = std::make_unique<Slot<V>>();
  return static_cast<Slot<V>*>(slot.get())->value;
}

// The current player's value under `Key`: how a class-wide event or table is declared,
//   static Terrace::Event<>& EventShoot() { return Terrace::PlayerLocal<struct EventShootKey, Terrace::Event<>>(); }
template <class Key, class V>
V& PlayerLocal() {
  StateRegistry* registry = CurrentState();
  assert(registry && "player state read outside any player: run it from the player or enter a StateScope");
  return (registry ? *registry : Detail::DetachedState()).Get<Key, V>();
}

}  // namespace Terrace
