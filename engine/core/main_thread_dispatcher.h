// The main-thread dispatcher: any thread enqueues an action; the frame loop runs the
// queued actions in order once per frame (after end-of-frame tasks). Actions enqueued
// while the queue runs wait for the next frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace Terrace {

class MainThreadDispatcher {
 public:
  void Enqueue(std::function<void()> action);
  // Frame loop only. Returns the number of actions run.
  size_t RunPending();
  size_t PendingCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace Terrace
