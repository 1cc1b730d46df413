// The browser's HTTP client: each sent request goes out at once through the browser's own
// fetch machinery (Emscripten's fetch), which keeps its connections, follows redirects and
// unpacks compressed bodies; finished transfers wait in a queue until the next Poll(), so
// they complete on the frame loop as on the desktop. The page's origin limits what it may
// reach (the content host serves the page). There is no blocking form: a browser's main
// thread cannot wait, so SendBlocking fails and senders use Send (CanBlock() is false).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/http_client.h"

namespace Terrace {

struct FetchHttpClientOptions {
  // A larger body fails the request ("response too large").
  int64_t maxResponseBytes = int64_t{64} << 20;
};

class FetchHttpClient final : public HttpClient, public std::enable_shared_from_this<FetchHttpClient> {
 public:
  explicit FetchHttpClient(FetchHttpClientOptions options = {});
  ~FetchHttpClient() override;
  FetchHttpClient(const FetchHttpClient&) = delete;
  FetchHttpClient& operator=(const FetchHttpClient&) = delete;

  std::shared_ptr<HttpOperation> Send(HttpRequest request) override;
  Result<HttpResponse> SendBlocking(HttpRequest request) override;
  bool CanBlock() const override { return false; }
  void Poll() override;
  size_t InFlightCount() const override;

  // What a finished transfer left for the next Poll (the browser's callbacks fill it).
  struct Finished {
    std::weak_ptr<HttpOperation> operation;
    Result<HttpResponse> outcome{Error{"pending"}};
  };
  struct Transfer;

 private:
  friend struct Transfer;
  FetchHttpClientOptions options_;
  std::vector<std::shared_ptr<Transfer>> running_;
  std::deque<Finished> finished_;
};

}  // namespace Terrace
