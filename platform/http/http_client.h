// The HTTP client interface and its pending request. Send() starts a request that the
// client moves on by itself (the desktop client on a thread of its own); the client's
// Poll() on the frame loop hands finished requests back, so completions and callbacks
// always run on the frame loop; a task waits for it with `co_await op`. SendBlocking()
// is the form for background threads. The player owns the client through its services
// (InstallHttpClient); callers share each HttpOperation with the client until it
// completes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/async_operation.h"
#include "platform/http/http_types.h"
#include "engine/core/result.h"

namespace Terrace {

class Player;

// One reading of an exchange's outcome, for both forms (an operation's and SendBlocking's):
// answered means the server sent a response, whatever its status; failed means it did not
// answer, or answered outside 2xx. The failure text is the network error's text (time-outs,
// refused connections, DNS and TLS failures, in the library's words) or the status line of
// the answer, "HTTP/1.1 404 Not Found"; empty when the exchange did not fail.
bool HttpAnswered(const Result<HttpResponse>& outcome);
bool HttpFailed(const Result<HttpResponse>& outcome);
std::string HttpFailureText(const Result<HttpResponse>& outcome);

// A request in flight, then its outcome. Frame loop only (Send, Poll, Cancel, reading),
// except the progress and the cancelled flag, which a client's transfer thread may touch.
// While pending it has neither answered nor failed; a cancelled request has failed with
// "cancelled".
class HttpOperation : public AsyncOperation {
 public:
  using Callback = std::function<void(HttpOperation&)>;

  explicit HttpOperation(HttpRequest request) : request_(std::move(request)) {}

  const HttpRequest& Request() const { return request_; }
  // The response or the network error. Only once IsDone().
  const Result<HttpResponse>& Outcome() const;
  // Done and answered by the server, whatever the status.
  bool Answered() const { return IsDone() && HttpAnswered(outcome_); }
  // Done, and not answered or answered outside 2xx.
  bool Failed() const { return IsDone() && HttpFailed(outcome_); }
  // Why it failed (see HttpFailureText); empty unless Failed().
  std::string FailureText() const { return IsDone() ? HttpFailureText(outcome_) : std::string(); }
  // The response if Answered(), else nullptr.
  const HttpResponse* Response() const { return Answered() ? &outcome_.Value() : nullptr; }
  // The status, or 0 while pending or when not answered.
  int StatusCode() const { return Answered() ? outcome_.Value().statusCode : 0; }

  // Ends the request now: it completes at once with the error "cancelled", its callback
  // is dropped and nothing about it arrives later. Does nothing once done.
  void Cancel();
  // Any thread.
  bool Cancelled() const { return cancelled_.load(std::memory_order_acquire); }

  // Runs once on the frame loop when the request completes (not when cancelled). Set it
  // before the next Poll; a callback set after completion runs at once.
  void OnDone(Callback callback);

  // Body bytes received so far and expected in all (-1 while unknown).
  int64_t BytesReceived() const { return bytesReceived_.load(std::memory_order_relaxed); }
  int64_t BytesExpected() const { return bytesExpected_.load(std::memory_order_relaxed); }
  // 0..1; 0 while the size is unknown, 1 once done.
  float Progress() const;

  // For HttpClient implementations. Complete on the frame loop; SetProgress from any
  // thread; the cancel hook (set once, at Send) runs on the frame loop inside Cancel(),
  // to tell a transfer thread to let the request go.
  enum class Notify { Yes, No };
  void Complete(Result<HttpResponse> outcome, Notify notify = Notify::Yes);
  void SetProgress(int64_t received, int64_t expected) {
    bytesReceived_.store(received, std::memory_order_relaxed);
    bytesExpected_.store(expected, std::memory_order_relaxed);
  }
  void SetCancelHook(std::function<void()> hook) { cancelHook_ = std::move(hook); }

 private:
  HttpRequest request_;
  Result<HttpResponse> outcome_{Error{"pending"}};
  Callback callback_;
  std::function<void()> cancelHook_;
  std::atomic<int64_t> bytesReceived_{0};
  std::atomic<int64_t> bytesExpected_{-1};
  std::atomic<bool> cancelled_{false};
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Frame loop. Never blocks; the request completes in a later Poll(), never inside Send.
  virtual std::shared_ptr<HttpOperation> Send(HttpRequest request) = 0;
  // Any thread, independent of the frame loop and of Poll(); blocks until the outcome.
  virtual Result<HttpResponse> SendBlocking(HttpRequest request) = 0;
  // False where nothing may wait for a request (a browser page): SendBlocking fails there
  // and senders use Send.
  virtual bool CanBlock() const { return true; }
  // True for a client answered in the process (the test form): its answers take no real
  // time, so a test's simulated clock need not wait for them.
  virtual bool InProcess() const { return false; }
  // Frame loop, once a frame: completes the requests that finished since the last call,
  // in the order they finished (their callbacks run here). Cheap when none did.
  virtual void Poll() = 0;
  // Requests started by Send and not yet completed or cancelled.
  virtual size_t InFlightCount() const = 0;
};

// Provides the client as the player's HttpClient service and hands its finished requests
// back once a frame at FramePhase::BeforeTasks, so a request finished before that point
// resumes its task the same frame. Installing again replaces the client and its hook.
HttpClient& InstallHttpClient(Player& player, std::shared_ptr<HttpClient> client);

}  // namespace Terrace
