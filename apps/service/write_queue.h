// The service's writer: every accepted write goes through it, and it commits what has
// queued up since its last commit as one transaction (group commit; at most maxBatch
// writes), on as many connections at once as the database takes. A caller waits until
// its batch is committed, so an answer of 200 means the write is on disk.
//
// Within a batch the writes run in the order of their keys (the rows they lock: a voter,
// a player's game), so that batches of this instance and of the others take their row
// locks in one order and never wait on each other in a circle. Owned by GameService;
// Write() is called from the route workers.
#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/service/service_database.h"

namespace Terrace::Service {

class WriteQueue {
 public:
  explicit WriteQueue(ServiceDatabase& database, size_t maxBatch = 512);
  ~WriteQueue();  // commits what is queued, then stops
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;

  // The rows of the write's last statement, or its error, once its batch is committed.
  // orderKey names the shared rows the write locks, most significant first.
  Result<std::vector<SqlRow>> Write(SqlWrite write, std::string orderKey = {});

  // Writes and commits so far (the benchmark and tests read them).
  size_t Writes() const;
  size_t Commits() const;

 private:
  struct Pending {
    SqlWrite write;
    std::string orderKey;
    std::promise<Result<std::vector<SqlRow>>> done;
  };
  void Run();

  ServiceDatabase& database_;
  const size_t maxBatch_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending> queue_;
  bool stopping_ = false;
  size_t writes_ = 0, commits_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace Terrace::Service
