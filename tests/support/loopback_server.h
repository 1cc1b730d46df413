// A real HTTP (or HTTPS) server on 127.0.0.1 for tests, on cpp-httplib: a free port bound
// with the service's full backlog, its own threads, handlers and served folders that the
// test sets up, requests recorded and connections counted, handlers that can be made slow.
// Not a product server (apps/ has those). The test owns it; the destructor stops it.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Terrace::Testing {

struct RecordedRequest {
  std::string method;  // "GET", "HEAD", "POST"
  std::string path;    // without the query
  httplib::Params params;  // query parameters, decoded
  httplib::Headers headers;
  std::string body;
  std::string Header(const std::string& name) const;  // first of that name (any case), or empty
  std::string Param(const std::string& name) const;   // first of that name, or empty
};

struct TlsFiles {
  std::filesystem::path certificate;  // PEM
  std::filesystem::path privateKey;   // PEM
};

class LoopbackServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  LoopbackServer();                       // plain HTTP
  explicit LoopbackServer(TlsFiles tls);  // HTTPS with that certificate
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds a free port and returns once the server accepts connections; false if the
  // socket or (for HTTPS) the certificate could not be set up.
  bool Start();
  void Stop();
  bool Running() const { return thread_.joinable(); }

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" (or https), with the path appended if given ("/a/b.json").
  std::string Url(std::string_view path = {}) const;

  // Any time: files under dir answer GET and HEAD at mountPoint + their relative path
  // ("/content/" + "a/b.json"). Handlers come first; paths with ".." get 404.
  void ServeFolder(const std::filesystem::path& dir, std::string mountPoint = "/");
  // Any time: handlers by method and path pattern (an ECMAScript regex matching the whole
  // path). A later handler for the same pattern replaces the earlier one. HEAD falls back
  // to the GET handler (the body is left out); unmatched requests get 404.
  void Get(const std::string& pattern, Handler handler);
  void Post(const std::string& pattern, Handler handler);
  void Head(const std::string& pattern, Handler handler);
  // Makes every request whose path matches wait this long before it is answered (ends
  // early when the server stops, so a slow route never holds up a test's end).
  void SetDelay(const std::string& pattern, std::chrono::milliseconds delay);

  // Before Start(): how long an idle kept-alive connection stays open (default 1 s) and
  // how many requests one connection carries before the server closes it (default 5).
  void SetKeepAlive(std::chrono::seconds idle, size_t maxRequests);

  std::vector<RecordedRequest> Requests() const;
  size_t RequestCount() const;

  // Connections accepted since Start(), open now (accepted and not yet closed by the
  // server), and the most that were open at once.
  size_t ConnectionCount() const;
  size_t OpenConnections() const;
  size_t MostConnectionsAtOnce() const;

 private:
  struct Route {
    std::string method;
    std::string pattern;
    std::regex regex;
    Handler handler;
  };
  struct Folder {
    std::filesystem::path dir;
    std::string mountPoint;
  };
  struct Delay {
    std::regex regex;
    std::chrono::milliseconds delay;
  };
  void AddRoute(std::string method, const std::string& pattern, Handler handler);
  void Dispatch(const httplib::Request& req, httplib::Response& res);
  void WaitIfDelayed(const std::string& path);
  bool ServeFile(const std::string& path, httplib::Response& res) const;

  class CountingTaskQueue;
  void ConnectionOpened();
  void ConnectionClosed();

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  std::chrono::seconds keepAliveIdle_{1};
  size_t keepAliveMaxRequests_ = 5;
  int port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopRequested_ = false;
  std::vector<Route> routes_;
  std::vector<Folder> folders_;
  std::vector<Delay> delays_;
  std::vector<RecordedRequest> requests_;
  size_t connections_ = 0;
  size_t openConnections_ = 0;
  size_t mostConnectionsAtOnce_ = 0;
};

}  // namespace Terrace::Testing
