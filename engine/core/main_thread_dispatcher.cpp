/*
 * Collects actions under a mutex and runs them in batches on the caller's thread.
 */
#include "engine/core/main_thread_dispatcher.h"

namespace Terrace {

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(action));
}

size_t MainThreadDispatcher::RunPending() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Emptying the queue before running lets an action call Enqueue without deadlocking.
    batch.swap(queue_);
  }
  for (auto& action : batch) action();
  return batch.size();
}

size_t MainThreadDispatcher::PendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace Terrace
