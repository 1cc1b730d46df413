/*
 * Keeps the entered registries of each thread as a stack linked through the StateScope objects
 * themselves, with the thread's innermost scope at its top, where CurrentState reads.
 */
#include "engine/core/player_state.h"

#include <atomic>

namespace Terrace {

namespace {
thread_local StateScope* innermost = nullptr;
}  // namespace

StateRegistry::~StateRegistry() {
  while (!slots_.empty()) slots_.pop_back();  // the last made goes first
}

StateScope::StateScope(StateRegistry& registry) : registry_(&registry), outer_(innermost) { innermost = this; }

StateScope::~StateScope() {
  if (innermost == this) {
    innermost = outer_;
    return;
  }
  // Ended out of order: with A, B and C entered in turn, ending B links C to A, and C stays
  // innermost.
  for (StateScope* s = innermost; s; s = s->outer_) {
    if (s->outer_ == this) {
      s->outer_ = outer_;
      return;
    }
  }
  assert(false && "a StateScope ended on another thread than the one that began it");
}

StateRegistry* CurrentState() { return innermost ? innermost->registry_ : nullptr; }

namespace Detail {

std::size_t NextSlotIndex() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

StateRegistry& DetachedState() {
  thread_local StateRegistry detached;
  return detached;
}

}  // namespace Detail

}  // namespace Terrace
