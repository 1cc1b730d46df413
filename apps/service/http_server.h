// The service's HTTP/1.1 server: event-driven on Boost.Beast over Asio, so that thousands
// of kept-alive or slow connections cost a few threads, not one each. Every request has
// deadlines for its headers and body, limits on header size and count, and a body limit
// per route that refuses an oversized body (413) before reading it. Route handlers run on
// a small worker pool (they may wait for the database); inline handlers (static content)
// run on the I/O threads. It knows nothing of the service's routes; GameService owns it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/result.h"

namespace Terrace::Service {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // as sent: path and query
  std::string path;    // percent-decoded, without the query
  std::vector<std::pair<std::string, std::string>> params;   // the query's, decoded
  std::vector<std::pair<std::string, std::string>> headers;  // as sent
  std::string body;
  // When its headers had been read (the metrics time requests from here).
  std::chrono::steady_clock::time_point received{};

  // The first value, or "" when there is none. Header names ignore case.
  std::string Param(std::string_view name) const;
  bool HasParam(std::string_view name) const;
  std::string Header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A body shared between responses (a cached file); when set it is sent instead of body,
  // from bodyOffset for bodyLength bytes.
  std::shared_ptr<const std::string> sharedBody;
  size_t bodyOffset = 0, bodyLength = 0;
  // A body sent from a file on disk in chunks (a large file), from bodyOffset for
  // bodyLength bytes; when set it is sent instead of body.
  std::string filePath;
  // HEAD: the headers of the answer a GET would get, no body.
  bool headOnly = false;

  void SetContent(std::string content, std::string_view contentType);
  void SetSharedContent(std::shared_ptr<const std::string> content, std::string_view contentType);
  void SetHeader(std::string_view name, std::string_view value);
  std::string Header(std::string_view name) const;
  size_t BodySize() const { return sharedBody || !filePath.empty() ? bodyLength : body.size(); }
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

struct HttpLimits {
  size_t headerBytes = 16 * 1024;  // request line and headers together
  size_t headerFields = 64;
  size_t bodyBytes = 64 * 1024;    // a route's default
  std::chrono::milliseconds headerDeadline{10000};  // also how long a kept-alive connection may idle
  std::chrono::milliseconds bodyDeadline{20000};
  std::chrono::milliseconds writeDeadline{30000};
  std::chrono::milliseconds shutdownGrace{800};  // in-flight requests may finish
};

class HttpServer {
 public:
  explicit HttpServer(HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Routes match the path exactly; add them before Listen(). A HEAD request goes to the
  // GET route. bodyLimit 0: the default limit.
  void Get(std::string path, HttpHandler handler);
  void Post(std::string path, HttpHandler handler, size_t bodyLimit = 0);
  // GET and HEAD requests that no route takes; runs on the I/O threads, so it must not block.
  void SetFallback(HttpHandler handler);
  // Sees every request (headers only, before its body is read) on the I/O threads.
  void SetObserver(std::function<void(const HttpRequest&)> observer);
  // After each answer: one call per request (the log line).
  void SetLogger(std::function<void(const HttpRequest&, const HttpResponse&)> logger);
  // After each answer too, beside the logger: the service's own counting (metrics, the
  // bounded request log), which a test's logger does not replace.
  void SetMeter(std::function<void(const HttpRequest&, const HttpResponse&)> meter);

  // Binds (port 0: a free one) with the system's largest backlog; then serves on
  // ioThreads event loops and workerThreads route workers.
  Status Listen(const std::string& host, int port, int ioThreads = 2, int workerThreads = 32);
  int Port() const { return port_; }
  bool Running() const { return running_; }
  // Stops accepting, lets requests in flight finish for a moment, closes the rest.
  void Stop();

  // Connections open right now (tests and the benchmark watch it).
  size_t OpenConnections() const;
  // Whether a route (not the fallback) takes this request's method and path.
  bool HasRoute(const HttpRequest& request) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::atomic<int> port_{0};
  std::atomic<bool> running_{false};
};

// "%2e%2e/x+y" -> "../x y" (plus as space only when asked: query strings).
std::string PercentDecode(std::string_view text, bool plusAsSpace);

}  // namespace Terrace::Service
