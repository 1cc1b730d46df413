// terrace-service in one object: the club's content host (static files of the content
// folder) and its game service (feature routes over the service's storage, signed
// requests), on the event-driven HTTP server. Feature routes are added before Start();
// the content files answer every GET that no route takes. Tests run it in-process on a
// free loopback port.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "apps/service/content_files.h"
#include "apps/service/http_server.h"
#include "apps/service/log_limiter.h"
#include "apps/service/service_database.h"
#include "apps/service/service_health.h"
#include "apps/service/service_metrics.h"
#include "apps/service/signed_request.h"
#include "apps/service/write_queue.h"
#include "engine/core/result.h"

namespace Terrace::Service {

// A signed write's body (a goal, a vote) is a few hundred bytes; more is refused (413).
inline constexpr size_t kSignedBodyLimit = 8 * 1024;

struct ServiceSecrets {
  std::string penalty;
  std::string votingRead;
  std::string vote;
  std::string seasonVote;
};

struct ServiceConfig {
  std::string contentRoot;
  // The browser's player (the files `./dev web` builds), served under /play/; empty: none.
  std::string webPlayerRoot;
  std::string databasePath = ":memory:";  // a file, or a postgresql:// URL
  std::string host = "127.0.0.1";  // loopback unless told otherwise
  int port = 0;                     // 0: a free port
  // The address clients reach the service at (behind a TLS front, "https://club.example"),
  // written into documents in place of {{SERVICE_URL}}; empty: Url().
  std::string publicUrl;
  ServiceSecrets secrets;
  bool logRequests = true;
  // The request log's bound: lines a second and the burst above it (0: every line);
  // what is dropped is counted in the log once a second and in the metrics.
  double requestLogRate = 200;
  double requestLogBurst = 1000;
  // The operators' address: /metrics, /healthz and /readyz (loopback; port 0 picks a
  // free one, -1 serves none). /healthz and /readyz are on the main address too.
  std::string metricsHost = "127.0.0.1";
  int metricsPort = -1;
  int ioThreads = 0;       // event loops; 0: one per core, 2 to 8
  int workerThreads = 64;  // route handlers (a write waits for its batch's commit)
  int readerThreads = 0;   // GET route handlers, apart from the writes'; 0: one per core, 2 to 8
  HttpLimits limits;
  // How old a leaderboard or match list may be when it is served: it is rebuilt from the
  // running totals at most this often (0: on every request, for tests that read their
  // own writes at once).
  std::chrono::milliseconds documentMaxAge{1000};
};

class GameService {
 public:
  explicit GameService(ServiceConfig config);
  ~GameService();
  GameService(const GameService&) = delete;
  GameService& operator=(const GameService&) = delete;

  // Opens the database, binds, and serves on background threads; returns once listening.
  Status Start();
  // Within a second: requests in flight finish, the rest are closed.
  void Stop();

  int Port() const { return port_; }
  std::string Url() const { return "http://" + config_.host + ":" + std::to_string(port_); }
  std::string PublicUrl() const { return config_.publicUrl.empty() ? Url() : config_.publicUrl; }
  const ServiceConfig& Config() const { return config_; }
  HttpServer& Server() { return server_; }
  // Valid after Start().
  ServiceDatabase& Database() { return *database_; }
  // Every accepted write goes through it; valid after Start().
  WriteQueue& Writes() { return *writes_; }
  // The content folder's files as served; valid after Start().
  ContentCache& Content() { return *content_; }
  // The metrics address's port (0 when none is served); valid after Start().
  int MetricsPort() const { return metricsPort_; }
  std::string MetricsUrl() const { return "http://" + config_.metricsHost + ":" + std::to_string(metricsPort_); }
  ServiceMetrics& Metrics() { return metrics_; }
  // The /metrics page as it stands.
  std::string MetricsText();
  // The schema version the database is at after the start's migration.
  int SchemaVersionAtStart() const { return schemaVersion_; }

  // Refuses the request with 403 unless its ts is within the window around nowSeconds
  // (-1: the system clock) and its sign matches the fields (in the endpoint's order) and
  // the secret; a POST whose signature this instance accepted before is refused with 409.
  // Returns whether the request may go on.
  bool RequireSignature(const HttpRequest& request, HttpResponse& response, std::string_view fields,
                        const std::string& secret, long long nowSeconds = -1);

  // Stores a signed POST's write (after RequireSignature) together with its signature, in
  // one transaction: a signature stored before, by any instance and before any restart,
  // is refused with 409 and nothing of the write is kept. Returns the rows of the write's
  // last statement once committed; otherwise the answer is set (409, or 503).
  std::optional<std::vector<SqlRow>> StoreSigned(const HttpRequest& request, HttpResponse& response, SqlWrite write,
                                                 std::string orderKey);

  // The answer to a failure of the database or of the service itself: 503 with a short
  // body and Retry-After; `what` and `why` go to the log only.
  static void AnswerUnavailable(HttpResponse& response, std::string_view what, std::string_view why);

  // Work the service does about once a second on a thread of its own while it runs
  // (folding running totals, pruning); add before Start().
  void AddPeriodicTask(std::function<void()> task);

 private:
  void ServeContent(const HttpRequest& request, HttpResponse& response);
  // A file of `files` at `path`, with its validators, conditional answers and ranges.
  void ServeFile(ContentCache& files, std::string_view path, const HttpRequest& request, HttpResponse& response);
  // /play/: the browser's player, its page's settings and its headers.
  void ServeWebPlayer(const HttpRequest& request, HttpResponse& response);
  void RunPeriodicTasks();
  void AddHealthRoutes(HttpServer& server);
  void Observe(const HttpRequest& request, const HttpResponse& response);

  ServiceConfig config_;
  HttpServer server_;
  std::unique_ptr<ServiceDatabase> database_;
  std::unique_ptr<WriteQueue> writes_;
  std::unique_ptr<ContentCache> content_;
  std::unique_ptr<ContentCache> webPlayer_;
  ReplayGuard replays_;
  std::vector<std::function<void()>> periodic_;
  std::thread periodicThread_;
  std::mutex periodicMutex_;
  std::condition_variable periodicWake_;
  bool periodicStop_ = false;
  std::thread flusher_;
  std::atomic<bool> flushing_{false};
  std::atomic<int> port_{0};
  ServiceMetrics metrics_;
  LogLimiter requestLog_;
  std::unique_ptr<ReadinessProbe> readiness_;
  HttpServer metricsServer_;
  std::atomic<int> metricsPort_{0};
  std::atomic<long long> writesWaiting_{0};
  int schemaVersion_ = 0;
};

}  // namespace Terrace::Service
