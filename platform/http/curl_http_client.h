// The desktop HTTP client on libcurl: sent requests go to the client's transfer thread,
// where they queue until their host has a free connection (six, kept alive), then run on
// one multi handle that the thread moves on as the sockets are ready (curl_multi_poll,
// woken by Send and Cancel), whether frames run or not; time-outs count from that start,
// and a GET whose connection failed is quietly tried again. Finished requests wait for
// the frame loop's Poll(), which completes them (and runs their callbacks) in the order
// they finished. SendBlocking() runs its own transfer on the calling thread.
// Certificates are always checked; an extra CA file is added to the system's store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/http/http_client.h"
#include "engine/core/result.h"

namespace Terrace {

struct CurlHttpClientOptions {
  // PEM certificates trusted in addition to the system's (e.g. the local content host's
  // development CA). Empty: the system's store only.
  std::string extraCaFile;
  // The system's store, to which extraCaFile is added.
  std::string systemCaFile = "/etc/ssl/certs/ca-certificates.crt";
  int maxRedirects = 5;
  // A larger body fails the request ("response too large"); 256 MiB covers any bundle.
  int64_t maxResponseBytes = int64_t{256} << 20;
  std::string userAgent = "Terrace/0.1";
  // Transfers running at once per scheme, host and port; the rest wait their turn.
  int maxConnectionsPerHost = 6;
  // The pauses before each new try of a GET whose connection failed or was reset; as
  // many tries again as there are pauses.
  std::vector<double> retryPausesSeconds = {0.05, 0.15};
};

class CurlHttpClient final : public HttpClient {
 public:
  // Fails if the extra CA file cannot be read or holds no certificate.
  static Result<std::shared_ptr<CurlHttpClient>> Create(CurlHttpClientOptions options = {});
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  std::shared_ptr<HttpOperation> Send(HttpRequest request) override;
  Result<HttpResponse> SendBlocking(HttpRequest request) override;
  void Poll() override;
  size_t InFlightCount() const override;
  // Requests the thread has finished that wait for the next Poll() (any thread).
  size_t FinishedWaiting() const;

 private:
  struct Impl;
  explicit CurlHttpClient(std::unique_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace Terrace
