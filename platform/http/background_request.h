// Requests sent from a worker thread: each runs SendBlocking on a thread of its own and
// hands its outcome to the main-thread dispatcher, so the completion runs on the frame
// loop in enqueue order. For fire-and-forget submissions (a consent, a vote) that must not
// wait on the frame loop. The player owns one BackgroundRequests through its services;
// the threads it started are joined when it ends, never left running alone.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/result.h"
#include "platform/http/http_types.h"

namespace Terrace {

class HttpClient;
class HttpOperation;
class MainThreadDispatcher;
class Player;

class BackgroundRequests {
 public:
  using Completion = std::function<void(const Result<HttpResponse>& outcome)>;

  BackgroundRequests(std::shared_ptr<HttpClient> client, std::shared_ptr<MainThreadDispatcher> dispatcher);
  // Waits for every thread still sending (each bounded by its request's time-out).
  ~BackgroundRequests();
  BackgroundRequests(const BackgroundRequests&) = delete;
  BackgroundRequests& operator=(const BackgroundRequests&) = delete;

  // Any thread. The worker holds only the request and the completion; `onDone` runs on
  // the frame loop after the exchange ended (may be empty). The completion is dropped
  // when `alive` has expired by then (its owner was destroyed while the request ran).
  void Start(HttpRequest request, Completion onDone, std::weak_ptr<const void> alive = {});
  // Threads started and not yet finished sending.
  size_t Running() const;

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<bool> finished;  // written by the worker under mutex_
  };
  // Where no thread may wait (HttpClient::CanBlock() false), requests sent on the frame
  // loop instead; kept until they complete.
  struct Sent {
    std::shared_ptr<HttpOperation> operation;
    std::shared_ptr<bool> finished;
  };
  void ReapFinished();

  std::shared_ptr<HttpClient> client_;
  std::shared_ptr<MainThreadDispatcher> dispatcher_;
  mutable std::mutex mutex_;
  std::vector<Worker> workers_;
  std::vector<Sent> sent_;
};

// The player's BackgroundRequests, made on first use over its HTTP client and its
// dispatcher; nullptr when the player has no HTTP client.
BackgroundRequests* BackgroundRequestsOf(Player& player);

}  // namespace Terrace
