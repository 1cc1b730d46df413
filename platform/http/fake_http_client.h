// The test form of the HTTP client: answers from canned responses (per URL) or from a
// handler, records every request it was sent, and completes sent requests on the next
// Poll() (or later, while held). No sockets. Tests own it and share it with the player.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http/http_client.h"

namespace Terrace {

class FakeHttpClient final : public HttpClient {
 public:
  using Handler = std::function<Result<HttpResponse>(const HttpRequest&)>;

  // Canned outcomes. A URL matches exactly, else by its part before '?' (signed requests
  // carry changing ?ts=&sign= values). Without a match the handler answers; without a
  // handler the answer is a 404 with an empty body.
  void SetResponse(const std::string& url, HttpResponse response);
  void SetResponse(const std::string& url, int statusCode, std::string body);
  void SetError(const std::string& url, std::string errorText);
  void SetHandler(Handler handler);

  // While held, Poll() completes nothing, so a request stays in flight across frames.
  void Hold();
  void Release();
  // Completes every pending request now, held or not (frame loop).
  void CompleteAll();

  std::shared_ptr<HttpOperation> Send(HttpRequest request) override;
  Result<HttpResponse> SendBlocking(HttpRequest request) override;
  void Poll() override;
  size_t InFlightCount() const override;
  bool InProcess() const override { return true; }

  // Every request sent, both forms, in order.
  std::vector<HttpRequest> Requests() const;
  size_t RequestCount() const;
  void ClearRequests();

 private:
  Result<HttpResponse> Answer(const HttpRequest& request) const;

  mutable std::mutex mutex_;  // SendBlocking may come from any thread
  std::map<std::string, Result<HttpResponse>> canned_;
  Handler handler_;
  std::vector<HttpRequest> requests_;
  std::vector<std::shared_ptr<HttpOperation>> pending_;
  bool held_ = false;
};

}  // namespace Terrace
