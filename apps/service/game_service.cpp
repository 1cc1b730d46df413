#include "apps/service/game_service.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "apps/service/content_files.h"
#include "apps/service/signed_request.h"
#include "platform/http/server_socket.h"

namespace Terrace::Service {

namespace {
std::mutex outputMutex;
}

GameService::GameService(ServiceConfig config) : config_(std::move(config)) {}

GameService::~GameService() { Stop(); }

Status GameService::Start() {
  auto db = ServiceDatabase::Open(config_.databasePath);
  if (!db) return Error{db.ErrorText()};
  database_ = std::move(db).Value();

  // A club screen fetches forty pictures at once over kept-alive connections, each of
  // which holds a worker while it is open: enough workers, and idle connections let go.
  server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server_.set_keep_alive_timeout(2);

  // Content last: routes registered by features come first.
  server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { ServeContent(req, res); });
  if (config_.logRequests) {
    server_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::lock_guard lock(outputMutex);
      std::printf("%s %s %d %zu\n", req.method.c_str(), req.path.c_str(), res.status, res.body.size());
      std::fflush(stdout);
    });
  }
  // A scene boot opens dozens of connections at once: a real backlog, and no Nagle delay.
  const BoundServerSocket bound = BindServerSocket(server_, config_.host, config_.port);
  if (!bound.Ok()) {
    if (config_.port == 0) return Error{"cannot bind to " + config_.host};
    return Error{"cannot listen on " + config_.host + ":" + std::to_string(config_.port)};
  }
  port_ = bound.port;
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // listen_after_bind marks the server running as its first step.
  for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return {};
}

void GameService::Stop() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

bool GameService::RequireSignature(const httplib::Request& request, httplib::Response& response,
                                   std::string_view fields, const std::string& secret) {
  const std::string ts = request.get_param_value("ts");
  const std::string sign = request.get_param_value("sign");
  if (SignatureValid(fields, secret, ts, sign)) return true;
  response.status = 403;
  response.set_content("{\"error\":\"bad signature\"}", "application/json");
  return false;
}

void GameService::ServeContent(const httplib::Request& req, httplib::Response& res) {
  auto file = LoadContentFile(config_.contentRoot, req.path, Url());
  if (!file) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  res.set_header("ETag", file->etag);
  res.set_header("Last-Modified", file->lastModified);
  res.set_header("Accept-Ranges", "bytes");
  if (req.get_header_value("If-None-Match") == file->etag) {
    res.status = 304;
    return;
  }
  // cpp-httplib answers Range requests (206 and Content-Range) from the body it is given.
  res.set_content(std::move(file->body), file->contentType);
}

}  // namespace Terrace::Service
