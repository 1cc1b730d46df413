/*
 * Runs an httplib server on a thread of its own and hands GET, HEAD and POST requests to Dispatch,
 * which records the request, looks for a route, waits out a delay and then answers from the
 * handler, from a served folder or with 404. httplib's workers and the test's thread share the
 * routes, folders, delays, records and counters under mutex_; handlers and file reads run without
 * that lock. Keep-alive is set before Start(), while routes, folders and delays can change as the
 * server runs.
 */
#include "tests/support/loopback_server.h"

#include <algorithm>
#include <cassert>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/http/server_socket.h"

namespace Terrace::Testing {

namespace {

std::string ContentTypeFor(const std::filesystem::path& file) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".json", "application/json"}, {".txt", "text/plain"},      {".xml", "application/xml"},
      {".html", "text/html"},        {".png", "image/png"},       {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},       {".mp4", "video/mp4"},       {".webm", "video/webm"},
      {".ogg", "audio/ogg"},         {".wav", "audio/wav"},       {".zip", "application/zip"},
  };
  const std::string ext = file.extension().string();
  for (const auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}

}  // namespace

// The library's worker pool, counting each connection from its accept until the server
// has closed it (one task serves one connection for its whole life).
class LoopbackServer::CountingTaskQueue final : public httplib::TaskQueue {
 public:
  explicit CountingTaskQueue(LoopbackServer& owner) : owner_(owner) {}
  void enqueue(std::function<void()> serve) override {
    // Counted before the pool gets the task, so a connection still waiting for a free worker is
    // open already.
    owner_.ConnectionOpened();
    pool_.enqueue([this, serve = std::move(serve)] {
      serve();
      owner_.ConnectionClosed();
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  LoopbackServer& owner_;
  httplib::ThreadPool pool_{CPPHTTPLIB_THREAD_POOL_COUNT};
};

std::string RecordedRequest::Header(const std::string& name) const {
  // httplib::Headers compares names without case.
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

std::string RecordedRequest::Param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}

LoopbackServer::LoopbackServer(TlsFiles tls)
    : server_(std::make_unique<httplib::SSLServer>(tls.certificate.c_str(), tls.privateKey.c_str())), tls_(true) {}

LoopbackServer::~LoopbackServer() { Stop(); }

bool LoopbackServer::Start() {
  assert(!Running() && "the loopback server runs already");
  if (!server_->is_valid()) return false;
  server_->set_keep_alive_timeout(keepAliveIdle_.count());
  server_->set_keep_alive_max_count(keepAliveMaxRequests_);
  server_->new_task_queue = [this] { return new CountingTaskQueue(*this); };
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
  // The catch-all patterns leave the choice of route to Dispatch, which is why routes can be added
  // after Start().
  server_->Get(".*", handler);  // GET and HEAD
  server_->Post(".*", handler);
  // With TCP_NODELAY: no 40 ms delayed-ACK stall between header and body.
  port_ = BindServerSocket(*server_, "127.0.0.1", 0).port;
  if (port_ <= 0) return false;
  {
    std::lock_guard lock(mutex_);
    // The stop flag and the counters begin anew; routes, folders, delays and recorded requests
    // stay as they were.
    stopRequested_ = false;
    connections_ = openConnections_ = mostConnectionsAtOnce_ = 0;
  }
  // The port is bound already, so the thread has only to accept. Start() then waits for
  // is_running(), because httplib's stop() does nothing before that and an early Stop() would hang
  // in join().
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void LoopbackServer::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex and before the notification, or a delayed request could test the old
    // flag, miss the wake-up and hold up join() for its whole delay.
    stopRequested_ = true;
  }
  stopping_.notify_all();
  server_->stop();
  thread_.join();
}

std::string LoopbackServer::Url(std::string_view path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LoopbackServer::ServeFolder(const std::filesystem::path& dir, std::string mountPoint) {
  // With the slash, "/content" becomes "/content/" and doesn't match "/contents/a.json"; for
  // "/content/a.json" ServeFile cuts it off and is left with "a.json".
  if (mountPoint.empty() || mountPoint.back() != '/') mountPoint.push_back('/');
  std::lock_guard lock(mutex_);
  folders_.push_back({dir, std::move(mountPoint)});
}

void LoopbackServer::AddRoute(std::string method, const std::string& pattern, Handler handler) {
  std::lock_guard lock(mutex_);
  // Replacing goes by the pattern's text. The new route lands at the back, where Dispatch starts
  // its search, so it also wins over older patterns that overlap it.
  std::erase_if(routes_, [&](const Route& r) { return r.method == method && r.pattern == pattern; });
  routes_.push_back({std::move(method), pattern, std::regex(pattern), std::move(handler)});
}

void LoopbackServer::Get(const std::string& pattern, Handler handler) { AddRoute("GET", pattern, std::move(handler)); }
void LoopbackServer::Post(const std::string& pattern, Handler handler) { AddRoute("POST", pattern, std::move(handler)); }
void LoopbackServer::Head(const std::string& pattern, Handler handler) { AddRoute("HEAD", pattern, std::move(handler)); }

void LoopbackServer::SetDelay(const std::string& pattern, std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  delays_.push_back({std::regex(pattern), delay});
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t LoopbackServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void LoopbackServer::SetKeepAlive(std::chrono::seconds idle, size_t maxRequests) {
  assert(!Running() && "keep-alive is set before Start()");
  keepAliveIdle_ = idle;
  keepAliveMaxRequests_ = maxRequests;
}

void LoopbackServer::ConnectionOpened() {
  std::lock_guard lock(mutex_);
  ++connections_;
  mostConnectionsAtOnce_ = std::max(mostConnectionsAtOnce_, ++openConnections_);
}

void LoopbackServer::ConnectionClosed() {
  std::lock_guard lock(mutex_);
  --openConnections_;
}

size_t LoopbackServer::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

size_t LoopbackServer::OpenConnections() const {
  std::lock_guard lock(mutex_);
  return openConnections_;
}

size_t LoopbackServer::MostConnectionsAtOnce() const {
  std::lock_guard lock(mutex_);
  return mostConnectionsAtOnce_;
}

void LoopbackServer::WaitIfDelayed(const std::string& path) {
  std::unique_lock lock(mutex_);
  std::chrono::milliseconds wait{0};
  for (const auto& d : delays_)
    if (std::regex_match(path, d.regex)) wait = std::max(wait, d.delay);
  // Of several matching delays the longest counts, not the sum: 50 ms and 200 ms give 200 ms.
  // wait_for gives up the mutex while it sleeps, so other requests go on.
  if (wait.count() > 0) stopping_.wait_for(lock, wait, [this] { return stopRequested_; });
}

// Works on a copy of the folder list so that file reads don't hold the lock. Folders are tried in
// the order they were added, and one that lacks the file passes on to the next.
bool LoopbackServer::ServeFile(const std::string& path, httplib::Response& res) const {
  std::vector<Folder> folders;
  {
    std::lock_guard lock(mutex_);
    folders = folders_;
  }
  if (path.find("..") != std::string::npos) return false;
  for (const auto& f : folders) {
    if (!path.starts_with(f.mountPoint)) continue;
    const auto file = f.dir / path.substr(f.mountPoint.size());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    res.status = 200;
    res.set_content(bytes.str(), ContentTypeFor(file).c_str());
    return true;
  }
  return false;
}

void LoopbackServer::Dispatch(const httplib::Request& req, httplib::Response& res) {
  Handler handler;
  std::regex pattern;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the delay and the answer, so a test can see a request that is still being
    // held back.
    requests_.push_back({req.method, req.path, req.params, req.headers, req.body});
    auto find = [&](const std::string& method) -> const Route* {
      for (auto it = routes_.rbegin(); it != routes_.rend(); ++it)
        if (it->method == method && std::regex_match(req.path, it->regex)) return &*it;
      return nullptr;
    };
    const Route* route = find(req.method);
    if (!route && req.method == "HEAD") route = find("GET");
    if (route) {
      // Copied, since a test may replace the route once the lock is released; running the copy
      // unlocked also lets a handler call the server's own methods without a deadlock.
      handler = route->handler;
      pattern = route->regex;
    }
  }
  WaitIfDelayed(req.path);
  if (handler) {
    // The handler sees the groups of its own pattern in req.matches.
    httplib::Request own = req;
    // The match results point into the string they were made from, so the copy's path is matched,
    // not the original's. For "/user/([0-9]+)" and "/user/7", matches[1] is "7".
    std::regex_match(own.path, own.matches, pattern);
    handler(own, res);
    return;
  }
  if ((req.method == "GET" || req.method == "HEAD") && ServeFile(req.path, res)) return;
  res.status = 404;
  res.set_content("not found", "text/plain");
}

}  // namespace Terrace::Testing
