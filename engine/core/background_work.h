// Work off the frame loop: a few worker threads run the jobs (decoding pictures, say) and
// hand each result back to the frame loop, where its continuation runs just before the
// frame step's tasks resume, only so much a frame (every job reports a cost, e.g. the
// pixels its picture brings to upload). Not a general scheduler: no priorities, no
// cancelling. Owned by the Player (Player::background()); threads start on first use.
// With no threads (a browser page that is not cross-origin isolated has none) the jobs
// run on the frame loop instead, one a HandBack, so the order and the hand-back stay.
// A job's log lines go where its poster's would (the player's sink).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Terrace {

class LogSink;

class BackgroundWork {
 public:
  // What one frame takes back when nobody says otherwise: two megapixels of pictures.
  static constexpr uint64_t kDefaultHandBackBudget = 2u * 1024u * 1024u;

  explicit BackgroundWork(size_t threads = DefaultThreadCount());
  ~BackgroundWork();  // waits for the running jobs; queued ones and their results are dropped
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Half the cores, at least one and at most four: the frame loop keeps its own. None
  // where the program has no threads.
  static size_t DefaultThreadCount();

  // Frame loop: runs `work` on a worker thread, then `then(result)` on the frame loop in
  // a later HandBack. `cost` (on the worker, default 1) weighs the result against the budget.
  template <class T>
  void Run(std::function<T()> work, std::function<void(T&)> then, std::function<uint64_t(const T&)> cost = {}) {
    Post([work = std::move(work), then = std::move(then), cost = std::move(cost)]() mutable {
      auto result = std::make_shared<T>(work());
      const uint64_t weight = cost ? cost(*result) : 1;
      return Finished{weight, [then = std::move(then), result] { then(*result); }};
    });
  }

  // Frame loop: runs finished jobs' continuations in the order they finished until their
  // costs reach the budget; always at least one when any is waiting. Returns how many ran.
  size_t HandBack();
  // The cost a frame takes back; 0 takes everything that is waiting.
  uint64_t handBackBudget = kDefaultHandBackBudget;

  // Jobs queued, running or waiting to be handed back; those waiting to be handed back.
  size_t PendingCount() const;
  size_t HandBackReady() const;

 private:
  struct Finished {
    uint64_t cost = 1;
    std::function<void()> then;
  };
  // A job logs where the code that posted it logs (its player's sink).
  struct Job {
    LogSink* sink;
    std::function<Finished()> run;
  };
  void Post(std::function<Finished()> job);
  void WorkerLoop();
  void RunOneHere();  // no threads: the next queued job, on the frame loop

  size_t threadCount_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::deque<Finished> finished_;
  std::vector<Finished> batch_;  // reused by HandBack
  size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace Terrace
