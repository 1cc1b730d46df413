// Tasks: C++20 coroutines owned by a component. A task runs at once up to its first
// co_await, then resumes on the frame loop when what it waits for has happened:
//   co_await NextFrame{};            the next frame's frame-step phase
//   co_await EndOfFrame{};           this frame's end (after rendering)
//   co_await WaitForFixedUpdate{};   after the next fixed step
//   co_await WaitForSeconds{1.5f};   scaled time (time scale 0 holds it)
//   co_await WaitForSecondsRealtime{1.5f};
//   co_await WaitUntil{[&] { return ready; }};  WaitWhile likewise
//   co_await request;                any std::shared_ptr<AsyncOperation> (HTTP, loads)
//   co_await OtherTask();            runs a child task to its end
// A task ends when its component is destroyed, its object deactivated, or the component
// stops it; an ended task's continuation never runs. Started through
// Component::StartCoroutine; the TaskScheduler (owned by the Player) drives them.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/async_operation.h"

namespace Terrace {

namespace detail {
struct TaskState;
// Records what the innermost running coroutine of a task waits for.
void WaitNextFrame(TaskState& s, std::coroutine_handle<> h);
void WaitEndOfFrame(TaskState& s, std::coroutine_handle<> h);
void WaitFixedUpdate(TaskState& s, std::coroutine_handle<> h);
void WaitScaledSeconds(TaskState& s, std::coroutine_handle<> h, double seconds);
void WaitUnscaledSeconds(TaskState& s, std::coroutine_handle<> h, double seconds);
void WaitCondition(TaskState& s, std::coroutine_handle<> h, std::function<bool()> done);
void WaitOperation(TaskState& s, std::coroutine_handle<> h, std::shared_ptr<const AsyncOperation> op);
bool StateCancelled(const TaskState& s);
void StateFinished(TaskState& s);
void StateFailed(TaskState& s, const char* what);
}  // namespace detail

class Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    detail::TaskState* state = nullptr;
    std::coroutine_handle<> continuation;  // the parent task awaiting this one

    Task get_return_object() { return Task{Handle::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        auto& p = h.promise();
        if (p.continuation && p.state && !detail::StateCancelled(*p.state)) return p.continuation;
        if (!p.continuation && p.state) detail::StateFinished(*p.state);
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a child task runs it under the same owner and resumes after it ends.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
      child.promise().state = parent.promise().state;
      child.promise().continuation = parent;
      return child;
    }
    void await_resume() noexcept {}
  };
  ChildAwaiter operator co_await() & noexcept { return ChildAwaiter{handle_}; }
  ChildAwaiter operator co_await() && noexcept { return ChildAwaiter{handle_}; }

 private:
  explicit Task(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Awaitables. Each records its wait in the task's state and suspends.
struct NextFrame {
  bool await_ready() noexcept { return false; }
  void await_suspend(Task::Handle h) noexcept { detail::WaitNextFrame(*h.promise().state, h); }
  void await_resume() noexcept {}
};

struct EndOfFrame {
  bool await_ready() noexcept { return false; }
  void await_suspend(Task::Handle h) noexcept { detail::WaitEndOfFrame(*h.promise().state, h); }
  void await_resume() noexcept {}
};

struct WaitForFixedUpdate {
  bool await_ready() noexcept { return false; }
  void await_suspend(Task::Handle h) noexcept { detail::WaitFixedUpdate(*h.promise().state, h); }
  void await_resume() noexcept {}
};

struct WaitForSeconds {
  float seconds;
  bool await_ready() noexcept { return false; }
  void await_suspend(Task::Handle h) noexcept { detail::WaitScaledSeconds(*h.promise().state, h, seconds); }
  void await_resume() noexcept {}
};

struct WaitForSecondsRealtime {
  float seconds;
  bool await_ready() noexcept { return false; }
  void await_suspend(Task::Handle h) noexcept { detail::WaitUnscaledSeconds(*h.promise().state, h, seconds); }
  void await_resume() noexcept {}
};

struct WaitUntil {
  std::function<bool()> done;
  bool await_ready() { return done(); }
  void await_suspend(Task::Handle h) { detail::WaitCondition(*h.promise().state, h, std::move(done)); }
  void await_resume() noexcept {}
};

struct WaitWhile {
  std::function<bool()> busy;
  bool await_ready() { return !busy(); }
  void await_suspend(Task::Handle h) {
    detail::WaitCondition(*h.promise().state, h, [b = std::move(busy)] { return !b(); });
  }
  void await_resume() noexcept {}
};

template <AsyncOperationType T>
struct OperationAwaiter {
  std::shared_ptr<T> op;
  bool await_ready() const noexcept { return !op || op->IsDone(); }
  void await_suspend(Task::Handle h) { detail::WaitOperation(*h.promise().state, h, op); }
  std::shared_ptr<T> await_resume() const noexcept { return op; }
};

// co_await on a shared operation (found by argument-dependent lookup).
template <AsyncOperationType T>
OperationAwaiter<T> operator co_await(std::shared_ptr<T> op) {
  return OperationAwaiter<T>{std::move(op)};
}

}  // namespace Terrace
