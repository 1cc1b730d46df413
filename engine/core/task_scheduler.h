// Drives tasks and delayed calls on the frame loop. Owned by the Player; components reach
// it through their own StartCoroutine / Invoke operations. Every entry has an owning
// component and ends with it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/time.h"

namespace Terrace {

class Component;

// Identifies a started task, for StopCoroutine. 0 is no task.
using TaskId = uint64_t;

namespace detail {
struct TaskState {
  enum class Wait { Running, NextFrame, EndOfFrame, FixedUpdate, ScaledSeconds, UnscaledSeconds, Condition, Operation };
  TaskId id = 0;
  Component* owner = nullptr;
  const Time* time = nullptr;
  std::coroutine_handle<> root;
  std::coroutine_handle<> resume;  // the innermost suspended coroutine
  Wait wait = Wait::Running;
  double until = 0;
  std::function<bool()> condition;
  std::shared_ptr<const AsyncOperation> operation;
  int64_t suspendedFrame = 0;
  int64_t suspendedFixedStep = 0;
  bool running = false;
  bool finished = false;
  bool cancelled = false;
};
}  // namespace detail

class TaskScheduler {
 public:
  explicit TaskScheduler(const Time& time) : time_(&time) {}
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  // Runs the task at once up to its first wait. Returns 0 if it ended already.
  TaskId Start(Component& owner, Task task);
  void Stop(TaskId id);
  void StopAll(const Component& owner);
  size_t RunningCount() const;
  size_t RunningCount(const Component& owner) const;
  bool IsRunning(TaskId id) const;

  // Frame-loop phases.
  void ResumeAfterFixedStep();
  void ResumeFrameStep();  // next frame, seconds, conditions, operations
  void ResumeEndOfFrame();

  // Delayed and repeated calls; `key` names the operation (for cancelling).
  void Invoke(Component& owner, std::string key, std::function<void()> call, float delay, float repeatRate);
  void CancelInvoke(const Component& owner, std::string_view key);
  void CancelInvokes(const Component& owner);
  bool IsInvoking(const Component& owner, std::string_view key) const;
  bool IsInvoking(const Component& owner) const;
  void RunDelayedCalls();

  // Ends everything (player shutdown).
  void Clear();

 private:
  using State = detail::TaskState;
  void Resume(State& s);
  void End(State& s);
  void Compact();
  template <class Ready>
  void ResumeWhere(Ready ready);

  struct DelayedCall {
    Component* owner;
    std::string key;
    // Shared so that running it holds it alive without copying the closure (a copy of a
    // large closure allocates, and repeated calls run every few frames).
    std::shared_ptr<const std::function<void()>> call;
    double due;
    float rate;  // <= 0: once
    bool cancelled = false;
  };

  const Time* time_;
  TaskId nextId_ = 1;
  int64_t fixedSteps_ = 0;
  std::vector<std::unique_ptr<State>> tasks_;
  std::vector<std::unique_ptr<DelayedCall>> calls_;
  int runningDelayed_ = 0;
};

}  // namespace Terrace
