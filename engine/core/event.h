// Multicast callbacks with typed arguments and no result. Raising an event with no
// subscriber does nothing. Subscribe returns an RAII Subscription; handlers may subscribe
// or unsubscribe (themselves or others) while the event is being raised: a handler
// removed mid-raise is not called, one added mid-raise is called from the next raise on.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Terrace {

// Ends a subscription when destroyed (or on Cancel). Move-only.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Cancel(); }

  void Cancel() {
    if (auto c = std::exchange(cancel_, nullptr)) c();
  }
  bool Active() const { return cancel_ != nullptr; }

 private:
  std::function<void()> cancel_;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Subscription Subscribe(Handler handler) {
    auto slot = std::make_shared<Slot>(Slot{std::move(handler), true});
    state_->slots.push_back(slot);
    std::weak_ptr<State> weakState = state_;
    std::weak_ptr<Slot> weakSlot = slot;
    return Subscription([weakState, weakSlot] {
      auto s = weakSlot.lock();
      if (!s) return;
      s->live = false;
      if (auto state = weakState.lock()) state->Remove(s.get());
    });
  }

  void Raise(Args... args) const {
    auto state = state_;  // keeps the list alive if a handler ends the event's owner
    const size_t count = state->slots.size();
    ++state->raising;
    for (size_t i = 0; i < count && i < state->slots.size(); ++i) {
      auto slot = state->slots[i];
      if (slot && slot->live) slot->handler(args...);
    }
    if (--state->raising == 0) state->Compact();
  }
  void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

  size_t SubscriberCount() const {
    size_t n = 0;
    for (auto& s : state_->slots)
      if (s && s->live) ++n;
    return n;
  }
  bool Empty() const { return SubscriberCount() == 0; }

 private:
  struct Slot {
    Handler handler;
    bool live;
  };
  struct State {
    std::vector<std::shared_ptr<Slot>> slots;
    int raising = 0;
    void Remove(Slot* s) {
      for (auto& p : slots)
        if (p.get() == s) p.reset();
      if (raising == 0) Compact();
    }
    void Compact() { std::erase_if(slots, [](const auto& p) { return !p || !p->live; }); }
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace Terrace
