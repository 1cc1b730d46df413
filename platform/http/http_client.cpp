/*
 * Carries a request to a single outcome, whether the client completes it or the caller cancels it,
 * and reads that outcome as answered, failed or a text. Both ways end in Complete(), where the
 * done check keeps the first outcome and drops a later one. Installing a client ties its Poll() to
 * the player's frame through a hook stored as a service.
 */
#include "platform/http/http_client.h"

#include <cassert>
#include <utility>

#include "engine/core/player.h"

namespace Terrace {

bool HttpAnswered(const Result<HttpResponse>& outcome) { return outcome.Ok(); }

bool HttpFailed(const Result<HttpResponse>& outcome) { return !outcome.Ok() || !outcome.Value().IsSuccess(); }

std::string HttpFailureText(const Result<HttpResponse>& outcome) {
  if (!outcome.Ok()) return outcome.ErrorText();
  if (!outcome.Value().IsSuccess()) return HttpStatusLine(outcome.Value().statusCode);
  return {};
}

const Result<HttpResponse>& HttpOperation::Outcome() const {
  assert(IsDone() && "Outcome() of a pending request");
  return outcome_;
}

void HttpOperation::Cancel() {
  if (IsDone()) return;
  // Set before Complete() marks the request done, so code that finds it done can already tell a
  // cancel from a network error.
  cancelled_.store(true, std::memory_order_release);
  Complete(Error{"cancelled"}, Notify::No);
  if (auto hook = std::exchange(cancelHook_, nullptr)) hook();
}

void HttpOperation::OnDone(Callback callback) {
  if (IsDone()) {
    if (!Cancelled() && callback) callback(*this);
    return;
  }
  callback_ = std::move(callback);
}

float HttpOperation::Progress() const {
  if (IsDone()) return 1.0f;
  const int64_t expected = BytesExpected();
  // Covers both -1 (size unknown) and 0, which would divide by zero.
  if (expected <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(BytesReceived()) / static_cast<double>(expected));
}

void HttpOperation::Complete(Result<HttpResponse> outcome, Notify notify) {
  if (IsDone()) return;
  outcome_ = std::move(outcome);
  MarkDone();
  cancelHook_ = nullptr;
  // Moved out before the call, so the callback runs at most once and its captures are released
  // when this returns.
  auto callback = std::exchange(callback_, nullptr);
  if (notify == Notify::Yes && callback) callback(*this);
}

namespace {
// Keeps the per-frame hand-back for as long as the client is installed.
struct HttpPollHook {
  Subscription subscription;
};
}  // namespace

HttpClient& InstallHttpClient(Player& player, std::shared_ptr<HttpClient> client) {
  assert(client && "installing an empty HTTP client");
  // The hook holds the client weakly: the service alone keeps it alive, and a frame after its end
  // does nothing.
  std::weak_ptr<HttpClient> weak = client;
  auto hook = std::make_shared<HttpPollHook>();
  hook->subscription = player.AddHook(FramePhase::BeforeTasks, [weak] {
    if (auto c = weak.lock()) c->Poll();
  });
  player.services().Provide<HttpPollHook>(std::move(hook));
  return player.services().Provide<HttpClient>(std::move(client));
}

}  // namespace Terrace
