/*
 * Callers put a write and its promise on a shared queue and block on the future; the writer
 * threads take batches off it, run them on the database and fulfil the promises. One mutex guards
 * the queue, the stop flag and the counters, and is not held while a batch runs.
 */
#include "apps/service/write_queue.h"

#include <algorithm>
#include <numeric>

namespace Terrace::Service {

// A maxBatch of 0 becomes 1, since Run would otherwise take nothing and loop on empty batches.
WriteQueue::WriteQueue(ServiceDatabase& database, size_t maxBatch)
    : database_(database), maxBatch_(maxBatch == 0 ? 1 : maxBatch) {
  const size_t writers = std::max<size_t>(1, database.ConcurrentBatches());
  for (size_t i = 0; i < writers; ++i) threads_.emplace_back([this] { Run(); });
}

WriteQueue::~WriteQueue() {
  {
    // Set under the lock, or a writer between its check and its wait could miss the wake-up.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

Result<std::vector<SqlRow>> WriteQueue::Write(SqlWrite write, std::string orderKey) {
  std::future<Result<std::vector<SqlRow>>> result;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return Error{"the service is stopping"};
    Pending& p = queue_.emplace_back(Pending{std::move(write), std::move(orderKey), {}});
    // Taken while the lock is held: afterwards a writer may move the entry out and leave p
    // dangling.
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
  std::vector<size_t> order;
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
    order.resize(batch.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Equal keys keep their arrival order: keys b, a, b give order 1, 0, 2, so results[0] answers
    // batch[1].
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return batch[a].orderKey < batch[b].orderKey; });
    writes.clear();
    for (size_t i : order) writes.push_back(std::move(batch[i].write));
    auto results = database_.RunBatch(writes);
    {
      // Counted before the promises are set, so a caller that has its answer finds its write in
      // the totals.
      std::lock_guard lock(mutex_);
      writes_ += batch.size();
      ++commits_;
    }
    for (size_t k = 0; k < order.size(); ++k) batch[order[k]].done.set_value(std::move(results[k]));
    batch.clear();
  }
}

}  // namespace Terrace::Service
