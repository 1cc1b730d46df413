// Something a task can wait for with co_await: a download, a request, a load. It is done
// once, on the frame loop; the task resumes in the frame-step phase after that.
// Shared by the task that waits and the service that completes it.
#pragma once

#include <memory>
#include <type_traits>

namespace Terrace {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  bool IsDone() const { return done_; }

 protected:
  // Called by the owning service on the frame loop (never from another thread).
  void MarkDone() { done_ = true; }

 private:
  bool done_ = false;
};

template <class T>
concept AsyncOperationType = std::is_base_of_v<AsyncOperation, T>;

}  // namespace Terrace
