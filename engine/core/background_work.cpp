/*
 * Runs jobs and hands their results back to the thread that calls HandBack. Post queues a job, a
 * worker runs it and puts the outcome in finished_, and HandBack calls the continuations. With a
 * thread count of zero, HandBack first runs one queued job itself. The queues and counters are
 * guarded by mutex_, while jobs and continuations run outside it.
 */
#include "engine/core/background_work.h"

#include <algorithm>

#include "engine/core/log.h"

namespace Terrace {

BackgroundWork::BackgroundWork(size_t threads) : threadCount_(threads) {}

BackgroundWork::~BackgroundWork() {
  {
    std::lock_guard lock(mutex_);
    // Queued jobs are dropped unrun; a running one is waited for by join, but its result is
    // discarded.
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

size_t BackgroundWork::DefaultThreadCount() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return 0;
#else
  const size_t cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0, which the clamp turns into 1; 6 cores give 3 and 12 give 4.
  return std::clamp<size_t>(cores / 2, 1, 4);
#endif
}

void BackgroundWork::Post(std::function<Finished()> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Job{&Log::CurrentSink(), std::move(job)});
    // A thread is added when work outnumbers threads: an idle worker and one queued job add none,
    // a busy worker and one queued job add a second.
    if (threadCount_ > 0 && threads_.size() < threadCount_ && threads_.size() < queue_.size() + running_)
      threads_.emplace_back([this] { WorkerLoop(); });
  }
  wake_.notify_one();
}

void BackgroundWork::WorkerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    Finished done;
    {
      const LogSinkScope logging(*job.sink);
      done = job.run();
      job.run = nullptr;  // what the job held goes here, off the frame loop
    }
    lock.lock();
    --running_;
    if (!stopping_) finished_.push_back(std::move(done));
  }
}

size_t BackgroundWork::HandBack() {
  if (threadCount_ == 0) RunOneHere();
  {
    std::lock_guard lock(mutex_);
    if (finished_.empty()) return 0;
    uint64_t spent = 0;
    // The first result goes through whatever its cost, so an expensive one cannot block the rest.
    // With a budget of 10 and costs 6, 3 and 4, two are handed back, as 13 would exceed it; 0
    // means no limit.
    while (!finished_.empty() && (batch_.empty() || handBackBudget == 0 || spent + finished_.front().cost <= handBackBudget)) {
      spent += finished_.front().cost;
      batch_.push_back(std::move(finished_.front()));
      finished_.pop_front();
    }
  }
  // Continuations may start more work; they run outside the lock.
  const size_t count = batch_.size();
  for (auto& done : batch_) done.then();
  batch_.clear();
  return count;
}

void BackgroundWork::RunOneHere() {
  Job job;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return;
    job = std::move(queue_.front());
    queue_.pop_front();
  }
  Finished done;
  {
    const LogSinkScope logging(*job.sink);
    done = job.run();
  }
  std::lock_guard lock(mutex_);
  finished_.push_back(std::move(done));
}

size_t BackgroundWork::PendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + running_ + finished_.size();
}

size_t BackgroundWork::HandBackReady() const {
  std::lock_guard lock(mutex_);
  return finished_.size();
}

}  // namespace Terrace
