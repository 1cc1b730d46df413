/*
 * Runs coroutine tasks and delayed calls for components, driven by phase calls from the frame
 * loop. Start runs a task to its first co_await, where the awaitable records in the task's state
 * what it waits for and which coroutine to resume. Each phase collects the tasks whose wait is
 * over, passes them to Resume and then drops the ended ones. Ending is in two steps: End marks a
 * task cancelled and destroys its frame, and Compact removes the entry later, so stopping tasks
 * never shrinks the list. Delayed calls likewise are only flagged when cancelled and erased after
 * the run.
 */
#include "engine/core/task_scheduler.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "engine/core/log.h"

namespace Terrace {

namespace detail {
namespace {
// The handle may belong to a child task: only the innermost coroutine is resumed, while root keeps
// the outermost for destruction.
void Suspend(TaskState& s, std::coroutine_handle<> h, TaskState::Wait w) {
  s.resume = h;
  s.wait = w;
  s.suspendedFrame = s.time->frameCount;
}
}  // namespace

void WaitNextFrame(TaskState& s, std::coroutine_handle<> h) { Suspend(s, h, TaskState::Wait::NextFrame); }
void WaitEndOfFrame(TaskState& s, std::coroutine_handle<> h) { Suspend(s, h, TaskState::Wait::EndOfFrame); }
void WaitFixedUpdate(TaskState& s, std::coroutine_handle<> h) { Suspend(s, h, TaskState::Wait::FixedUpdate); }
void WaitScaledSeconds(TaskState& s, std::coroutine_handle<> h, double seconds) {
  Suspend(s, h, TaskState::Wait::ScaledSeconds);
  // Waiting 1.5 s at time 10 sets 11.5; the task resumes in the first frame step that reaches it.
  s.until = s.time->time + seconds;
}
void WaitUnscaledSeconds(TaskState& s, std::coroutine_handle<> h, double seconds) {
  Suspend(s, h, TaskState::Wait::UnscaledSeconds);
  s.until = s.time->unscaledTime + seconds;
}
void WaitCondition(TaskState& s, std::coroutine_handle<> h, std::function<bool()> done) {
  Suspend(s, h, TaskState::Wait::Condition);
  s.condition = std::move(done);
}
void WaitOperation(TaskState& s, std::coroutine_handle<> h, std::shared_ptr<const AsyncOperation> op) {
  Suspend(s, h, TaskState::Wait::Operation);
  s.operation = std::move(op);
}
bool StateCancelled(const TaskState& s) { return s.cancelled; }
void StateFinished(TaskState& s) { s.finished = true; }
void StateFailed(TaskState& s, const char* what) {
  Log::Error(std::string("Task ended by an exception: ") + what);
  s.cancelled = true;
}
}  // namespace detail

// An exception in a child task ends the whole task: with the state cancelled, the child's final
// awaiter does not resume its parent.
void Task::promise_type::unhandled_exception() noexcept {
  const char* what = "unknown";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
    // Logged inside the handler, because the text belongs to the exception object.
    if (state) detail::StateFailed(*state, what);
    return;
  } catch (...) {
  }
  if (state) detail::StateFailed(*state, what);
}

TaskScheduler::~TaskScheduler() { Clear(); }

TaskId TaskScheduler::Start(Component& owner, Task task) {
  if (!task.Valid()) return 0;
  auto state = std::make_unique<State>();
  State& s = *state;
  s.id = nextId_++;
  s.owner = &owner;
  s.time = time_;
  auto handle = task.Release();
  handle.promise().state = &s;
  s.root = handle;
  s.resume = handle;
  // Listed before its first run, so that the task can be found and stopped from within. The state
  // has its own allocation, so s stays valid if the task starts others and the list grows.
  tasks_.push_back(std::move(state));
  Resume(s);
  return s.finished || s.cancelled ? 0 : s.id;
}

void TaskScheduler::Resume(State& s) {
  if (s.cancelled || s.finished) return;
  s.wait = State::Wait::Running;
  // The old wait is released before resuming, since the coroutine may record a new one before
  // control returns here.
  s.condition = nullptr;
  s.operation.reset();
  s.running = true;
  s.resume.resume();
  s.running = false;
  if (s.finished || s.cancelled) End(s);
}

// Finished tasks are marked cancelled here too, which is why the queries test only that flag.
// Ending a task again does nothing, as its root is already empty.
void TaskScheduler::End(State& s) {
  s.cancelled = true;
  if (s.running) return;  // destroyed once the coroutine has suspended (see Resume)
  if (s.root) {
    auto root = std::exchange(s.root, {});
    root.destroy();  // child frames go with their parent's locals
  }
  s.resume = {};
  s.condition = nullptr;
  s.operation.reset();
}

void TaskScheduler::Stop(TaskId id) {
  for (auto& s : tasks_)
    if (s->id == id && !s->cancelled) End(*s);
}

// A task of this owner that is running now is only marked; its frame goes when it next suspends or
// finishes.
void TaskScheduler::StopAll(const Component& owner) {
  for (auto& s : tasks_)
    if (s->owner == &owner && !s->cancelled) End(*s);
}

size_t TaskScheduler::RunningCount() const {
  return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](auto& s) { return !s->cancelled; }));
}

size_t TaskScheduler::RunningCount(const Component& owner) const {
  return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(),
                                           [&](auto& s) { return !s->cancelled && s->owner == &owner; }));
}

bool TaskScheduler::IsRunning(TaskId id) const {
  return std::any_of(tasks_.begin(), tasks_.end(), [&](auto& s) { return s->id == id && !s->cancelled; });
}

template <class Ready>
void TaskScheduler::ResumeWhere(Ready ready) {
  // Only tasks that were waiting when the phase began; one resumed here that waits again
  // is looked at in the next phase.
  std::vector<State*> due;
  // Gathered first because a resumed task may start others and grow tasks_. A task in the list
  // that an earlier one stops is skipped by Resume.
  for (auto& s : tasks_)
    if (!s->cancelled && !s->running && ready(*s)) due.push_back(s.get());
  for (State* s : due) Resume(*s);
  Compact();
}

void TaskScheduler::ResumeAfterFixedStep() {
  ++fixedSteps_;
  ResumeWhere([](const State& s) { return s.wait == State::Wait::FixedUpdate; });
}

void TaskScheduler::ResumeFrameStep() {
  const int64_t frame = time_->frameCount;
  ResumeWhere([&](const State& s) {
    // Even a wait of zero seconds, or one whose condition turns true at once, lasts until the next
    // frame's step.
    if (s.suspendedFrame >= frame) return false;  // waits always last into a later frame
    switch (s.wait) {
      case State::Wait::NextFrame: return true;
      // A wait of 0.3f from time 0 ends at about 0.30000001; a frame at exactly 0.3 still passes
      // thanks to the epsilon.
      case State::Wait::ScaledSeconds: return time_->time + kTimeEpsilon >= s.until;
      case State::Wait::UnscaledSeconds: return time_->unscaledTime + kTimeEpsilon >= s.until;
      case State::Wait::Condition: return s.condition && s.condition();
      case State::Wait::Operation: return !s.operation || s.operation->IsDone();
      default: return false;
    }
  });
}

void TaskScheduler::ResumeEndOfFrame() {
  ResumeWhere([](const State& s) { return s.wait == State::Wait::EndOfFrame; });
}

void TaskScheduler::Compact() {
  // The root must be gone first: a state holds a plain handle, so erasing it would not free the
  // coroutine frame.
  std::erase_if(tasks_, [](const auto& s) { return s->cancelled && !s->running && !s->root; });
}

void TaskScheduler::Invoke(Component& owner, std::string key, std::function<void()> call, float delay,
                           float repeatRate) {
  // A negative delay counts as zero. The due time is in scaled seconds, so a time scale of 0 holds
  // the call.
  calls_.push_back(std::make_unique<DelayedCall>(
      DelayedCall{&owner, std::move(key), std::make_shared<const std::function<void()>>(std::move(call)),
                  time_->time + std::max(0.0f, delay), repeatRate}));
}

// Flags every call of this owner with this key and erases nothing, so a running call may cancel
// itself or others.
void TaskScheduler::CancelInvoke(const Component& owner, std::string_view key) {
  for (auto& c : calls_)
    if (c->owner == &owner && c->key == key) c->cancelled = true;
}

void TaskScheduler::CancelInvokes(const Component& owner) {
  for (auto& c : calls_)
    if (c->owner == &owner) c->cancelled = true;
}

bool TaskScheduler::IsInvoking(const Component& owner, std::string_view key) const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [&](auto& c) { return !c->cancelled && c->owner == &owner && c->key == key; });
}

bool TaskScheduler::IsInvoking(const Component& owner) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](auto& c) { return !c->cancelled && c->owner == &owner; });
}

void TaskScheduler::RunDelayedCalls() {
  const double now = time_->time;
  // Calls added while running wait for the next frame; indices stay valid as we append.
  const size_t count = calls_.size();
  ++runningDelayed_;
  for (size_t i = 0; i < count; ++i) {
    // Each entry has its own allocation, so this pointer survives calls_ growing during the call.
    DelayedCall* c = calls_[i].get();
    // A repeated call catches up on every interval that has passed.
    while (!c->cancelled && c->due <= now + kTimeEpsilon) {
      // Advancing from the due time, not from now, keeps the rhythm: due 1.0 with rate 0.5 at time
      // 2.1 runs three times and leaves 2.5. A single call is flagged before it runs, so
      // IsInvoking is already false inside it.
      if (c->rate > 0) {
        c->due += c->rate;
      } else {
        c->cancelled = true;
      }
      const auto call = c->call;  // the call may cancel itself
      (*call)();
    }
  }
  --runningDelayed_;
  std::erase_if(calls_, [](const auto& c) { return c->cancelled; });
}

// Frames are destroyed through End first, because dropping the states alone would leak them.
void TaskScheduler::Clear() {
  for (auto& s : tasks_) End(*s);
  tasks_.clear();
  calls_.clear();
}

}  // namespace Terrace
