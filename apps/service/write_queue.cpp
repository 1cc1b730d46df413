/*
 * Callers block on a future while one thread takes entries from the queue in order, runs them with
 * the mutex released and hands each caller its own result. The mutex guards the queue, the
 * stopping flag and both counters.
 */
#include "apps/service/write_queue.h"

namespace Terrace::Service {

// A limit of 0 becomes 1, since Run() would otherwise take nothing from a filled queue and spin.
WriteQueue::WriteQueue(ServiceDatabase& database, size_t maxBatch)
    : database_(database), maxBatch_(maxBatch == 0 ? 1 : maxBatch), thread_([this] { Run(); }) {}

WriteQueue::~WriteQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

Result<std::vector<SqlRow>> WriteQueue::Write(SqlWrite write) {
  std::future<Result<std::vector<SqlRow>>> result;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return Error{"the service is stopping"};
    // The future is taken under the lock, before Run() can move the entry away.
    Pending& p = queue_.emplace_back(Pending{std::move(write), {}});
    result = p.done.get_future();
  }
  wake_.notify_one();
  return result.get();
}

size_t WriteQueue::Writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

size_t WriteQueue::Commits() const {
  std::lock_guard lock(mutex_);
  return commits_;
}

void WriteQueue::Run() {
  std::vector<Pending> batch;
  std::vector<SqlWrite> writes;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left
      // Everything that queued up while the last batch was committing goes in this one.
      while (!queue_.empty() && batch.size() < maxBatch_) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
    writes.clear();
    for (Pending& p : batch) writes.push_back(std::move(p.write));
    auto results = database_.RunBatch(writes);
    {
      // Counted before the promises are set, so a caller back from Write() finds its own write in
      // the figures.
      std::lock_guard lock(mutex_);
      writes_ += batch.size();
      ++commits_;
    }
    for (size_t i = 0; i < batch.size(); ++i) batch[i].done.set_value(std::move(results[i]));
    batch.clear();
  }
}

}  // namespace Terrace::Service
