/*
 * Answers HTTP requests from memory. Send() and SendBlocking() both log the request first; a
 * blocking one is then answered on the calling thread, while a sent one waits in pending_ until
 * CompleteAll() gives it what Answer() finds. Answers are looked up at completion, so a response
 * set after Send() but before the next Poll() still applies. The mutex covers the canned answers,
 * the handler and the log; pending_ and held_ are used without it and belong to the frame loop.
 */
#include "platform/http/fake_http_client.h"

#include <algorithm>
#include <utility>

namespace Terrace {

void FakeHttpClient::SetResponse(const std::string& url, HttpResponse response) {
  std::lock_guard lock(mutex_);
  // An unset finalUrl becomes the canned URL, so a request matched by its part before '?' reports
  // that shorter URL.
  if (response.finalUrl.empty()) response.finalUrl = url;
  canned_.insert_or_assign(url, Result<HttpResponse>(std::move(response)));
}

void FakeHttpClient::SetResponse(const std::string& url, int statusCode, std::string body) {
  HttpResponse r;
  r.statusCode = statusCode;
  r.body = std::move(body);
  SetResponse(url, std::move(r));
}

void FakeHttpClient::SetError(const std::string& url, std::string errorText) {
  std::lock_guard lock(mutex_);
  canned_.insert_or_assign(url, Result<HttpResponse>(Error{std::move(errorText)}));
}

void FakeHttpClient::SetHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void FakeHttpClient::Hold() { held_ = true; }

void FakeHttpClient::Release() { held_ = false; }

Result<HttpResponse> FakeHttpClient::Answer(const HttpRequest& request) const {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = canned_.find(request.url);
    // Without a '?' find() gives npos and substr() the whole URL, so this lookup simply misses
    // again.
    if (it == canned_.end()) it = canned_.find(request.url.substr(0, request.url.find('?')));
    if (it != canned_.end()) {
      Result<HttpResponse> out = it->second;
      // Clears the copy's body, so a later GET of the same URL still gets it.
      if (out && request.method == HttpMethod::Head) out.Value().body.clear();
      return out;
    }
    handler = handler_;
  }
  // Runs outside the lock: a handler that calls back into this client would otherwise lock the
  // same mutex twice.
  if (handler) return handler(request);
  HttpResponse notFound;
  notFound.statusCode = 404;
  notFound.finalUrl = request.url;
  return notFound;
}

std::shared_ptr<HttpOperation> FakeHttpClient::Send(HttpRequest request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  auto op = std::make_shared<HttpOperation>(std::move(request));
  pending_.push_back(op);
  return op;
}

Result<HttpResponse> FakeHttpClient::SendBlocking(HttpRequest request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  return Answer(request);
}

void FakeHttpClient::Poll() {
  if (!held_) CompleteAll();
}

void FakeHttpClient::CompleteAll() {
  // Callbacks may send again; those wait for the next Poll.
  auto batch = std::exchange(pending_, {});
  for (auto& op : batch) {
    if (op->IsDone()) continue;  // cancelled
    op->Complete(Answer(op->Request()));
  }
}

size_t FakeHttpClient::InFlightCount() const {
  // Cancelled operations stay in pending_ until the next CompleteAll(), so they are left out of
  // the count here.
  return static_cast<size_t>(std::count_if(pending_.begin(), pending_.end(), [](const auto& op) { return !op->IsDone(); }));
}

std::vector<HttpRequest> FakeHttpClient::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t FakeHttpClient::RequestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void FakeHttpClient::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

}  // namespace Terrace
