/*
 * Runs the club's service from start to stop: it opens and migrates the database, starts the
 * background threads, then listens, with cached files as the answer to a GET no route takes. A
 * signed POST passes RequireSignature, which checks it and remembers its signature in memory, and
 * then StoreSigned, which commits the signature together with the write, so a repeat is refused
 * even after a restart. File requests go through ServeContent to ServeFile, which answers
 * validators and ranges from a ContentCache. Start() has to come before anything that uses the
 * database, the write queue or the caches, and Stop() takes the parts down in an order that lets
 * running handlers finish first.
 */
#include "apps/service/game_service.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "apps/service/schema_migrations.h"
#include "apps/service/signed_request.h"
#include "apps/service/web_player.h"

namespace Terrace::Service {

namespace {

// A configured count is taken as it is, without the upper bound. Otherwise the core count is held
// to 2 to 8, which also covers hardware_concurrency() returning 0 when it cannot tell: 0 becomes
// 2, 6 stays 6, 32 becomes 8.
int IoThreadsFor(int configured) {
  if (configured > 0) return configured;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 2, 8);
}

// "a, b" names the ETag it has; "*" any.
bool EtagMatches(std::string_view header, std::string_view etag) {
  if (header.empty()) return false;
  if (header == "*") return true;
  size_t at = 0;
  while (at < header.size()) {
    size_t comma = header.find(',', at);
    std::string_view one = header.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    // The comparison is weak, so a W/ prefix on the client's side is ignored: the header W/"a1",
    // "b2" matches the tag "b2" and also "a1". The quotes are part of both sides.
    if (one.substr(0, 2) == "W/") one.remove_prefix(2);
    if (one == etag) return true;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return false;
}

// The key of a signature (already checked: 128 hex digits).
long long SignatureKey(std::string_view sign) {
  uint64_t key = 0;
  // Sixteen hex digits of four bits each fill the 64-bit key exactly, so nothing overflows. OR-ing
  // 0x20 folds upper case to lower, so 'A' and 'a' both give 10 and the key does not depend on the
  // case of the signature. The cast may give a negative number, which serves as a key just as
  // well.
  for (size_t i = 0; i < 16 && i < sign.size(); ++i) {
    const char c = sign[i];
    key = key * 16 + static_cast<uint64_t>(c >= '0' && c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return static_cast<long long>(key);
}

}  // namespace

void GameService::AnswerUnavailable(HttpResponse& response, std::string_view what, std::string_view why) {
  std::printf("service: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(), static_cast<int>(why.size()),
              why.data());
  // Starting from an empty response drops whatever a handler had already put in, so no half-built
  // headers or body go out with the 503.
  response = HttpResponse{};
  response.status = 503;
  response.SetHeader("Retry-After", "1");
  response.SetHeader("Cache-Control", "no-store");
  response.SetContent("{\"error\":\"unavailable, try again\"}", "application/json");
}

// The list has no lock of its own: the periodic thread walks it with periodicMutex_ released, so
// adding a task once that thread runs would race with it.
void GameService::AddPeriodicTask(std::function<void()> task) { periodic_.push_back(std::move(task)); }

void GameService::RunPeriodicTasks() {
  std::unique_lock lock(periodicMutex_);
  auto lastPrune = std::chrono::steady_clock::now();
  // Each wait lasts a second unless Stop() sets periodicStop_ and notifies; the predicate is also
  // checked before waiting, so a stop set while the tasks ran is seen at once. The second is
  // counted from the end of the last round, so slow tasks stretch the period rather than pile up.
  while (!periodicWake_.wait_for(lock, std::chrono::seconds(1), [this] { return periodicStop_; })) {
    // The tasks run without the mutex, so Stop() can set its flag while one is busy; it still
    // waits for that round to end when it joins the thread.
    lock.unlock();
    for (const auto& task : periodic_) task();
    // Signatures past the window: a request that old is refused as stale anyway. Every few
    // seconds, so that each delete is a few seconds of writes; as a write (on SQLite the
    // writer's own connection, which a delete elsewhere would make wait).
    if (std::chrono::steady_clock::now() - lastPrune >= std::chrono::seconds(5)) {
      lastPrune = std::chrono::steady_clock::now();
      const long long now = std::time(nullptr);
      // A row's expires_at is the request's ts plus the signing window, so a row goes only once
      // its request would be refused as stale. A failed delete is logged and tried again about
      // five seconds later.
      auto pruned = database_->RunBatch({{{"DELETE FROM service_signatures WHERE expires_at < ?1", {now}}}});
      if (!pruned.front()) std::printf("service: cannot prune the signatures: %s\n", pruned.front().ErrorText().c_str());
    }
    lock.lock();
  }
}

// Call this only after RequireSignature has passed: the ts and sign parameters are read again here
// and not checked a second time. The calling thread is held until the write's batch has been
// committed or has failed.
std::optional<std::vector<SqlRow>> GameService::StoreSigned(const HttpRequest& request, HttpResponse& response,
                                                            SqlWrite write, std::string orderKey) {
  const std::string sign = request.Param("sign");
  long long ts = 0;
  const std::string tsText = request.Param("ts");
  std::from_chars(tsText.data(), tsText.data() + tsText.size(), ts);
  // The signature goes in front, so the caller's last statement stays the last one and its rows
  // are what comes back. As both are in one transaction, a signature that is already stored takes
  // the caller's statements down with it.
  write.insert(write.begin(), SqlStatement{"INSERT INTO service_signatures (expires_at, sign_key) VALUES (?1, ?2)",
                                           {ts + kSignedRequestWindowSeconds, SignatureKey(sign)}});
  ++writesWaiting_;
  auto stored = writes_->Write(std::move(write), std::move(orderKey));
  --writesWaiting_;
  if (stored) return std::move(stored).Value();
  // The in-memory guard keeps the signature in this case, because it is known to be used; only the
  // failure below, where nothing was stored, gives it back.
  if (IsDuplicateKey(stored.ErrorText())) {
    response.status = 409;
    response.SetContent("{\"error\":\"request already used\"}", "application/json");
    return std::nullopt;
  }
  replays_.Forget(sign);  // nothing was stored: the client may send it again
  AnswerUnavailable(response, "a write was not stored", stored.ErrorText());
  return std::nullopt;
}

GameService::GameService(ServiceConfig config)
    : config_(std::move(config)), server_(config_.limits), requestLog_(config_.requestLogRate, config_.requestLogBurst) {}

GameService::~GameService() { Stop(); }

// The order matters: tables before the write queue and the probe, routes and meter before
// listening, and the caches after it. When a later step fails, the threads already started stay up
// until Stop(), which the destructor calls, joins them.
Status GameService::Start() {
  auto db = ServiceDatabase::Open(config_.databasePath);
  if (!db) return Error{db.ErrorText()};
  database_ = std::move(db).Value();
  // The tables, at this release's version, before anything reads or writes them.
  auto migrated = MigrateSchema(*database_, ServiceSchemaSteps());
  if (!migrated) return Error{"cannot bring the database's tables up to date: " + migrated.ErrorText()};
  schemaVersion_ = migrated.Value().after;
  if (!migrated.Value().applied.empty())
    std::printf("service: schema version %d (was %d)\n", migrated.Value().after, migrated.Value().before);
  writes_ = std::make_unique<WriteQueue>(*database_);
  readiness_ = std::make_unique<ReadinessProbe>(*database_);
  // Cleared before the thread starts, since a flag left set from an earlier Stop() would end the
  // loop on its first check.
  periodicStop_ = false;
  periodicThread_ = std::thread([this] { RunPeriodicTasks(); });

  // Content last: routes registered by features come first.
  server_.SetFallback([this](const HttpRequest& req, HttpResponse& res) { ServeContent(req, res); });
  AddHealthRoutes(server_);
  // The meter sees the request together with its finished answer, so counting and the request log
  // happen in one place for routes, files and refused requests alike.
  server_.SetMeter([this](const HttpRequest& req, const HttpResponse& res) { Observe(req, res); });
  if (config_.logRequests) {
    // Request lines go through stdout's buffer, flushed every 50 ms rather than per line,
    // so that logging does not serialise the I/O threads; once a second a line counts
    // what the log's bound dropped.
    flushing_ = true;
    flusher_ = std::thread([this] {
      int ticks = 0;
      while (flushing_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Twenty rounds of 50 ms make about one second between reports of dropped lines; a second
        // without drops prints nothing.
        if (++ticks % 20 == 0) {
          if (const auto dropped = requestLog_.TakeDropped())
            std::printf("request log: %llu lines dropped in the last second (%llu in all)\n",
                        static_cast<unsigned long long>(dropped),
                        static_cast<unsigned long long>(requestLog_.DroppedTotal()));
        }
        std::fflush(stdout);
      }
    });
  }
  if (auto listening = server_.Listen(config_.host, config_.port, IoThreadsFor(config_.ioThreads),
                                      config_.workerThreads, IoThreadsFor(config_.readerThreads));
      !listening) {
    // With port 0 the system was to choose the port, so the message leaves the number out rather
    // than naming port 0.
    if (config_.port == 0) return Error{"cannot bind to " + config_.host + ": " + listening.ErrorText()};
    return Error{"cannot listen on " + config_.host + ":" + std::to_string(config_.port) + ": " +
                 listening.ErrorText()};
  }
  // The port has to be known before the caches are built: PublicUrl() falls back to Url(), which
  // contains it, and each cache takes the address as a value to fill into documents. With port 0
  // the number exists only once Listen() has returned.
  port_ = server_.Port();
  content_ = std::make_unique<ContentCache>(config_.contentRoot, PublicUrl());
  if (!config_.webPlayerRoot.empty()) webPlayer_ = std::make_unique<ContentCache>(config_.webPlayerRoot, PublicUrl());
  // Zero is a valid setting here and picks a free port; only a negative one leaves the operators'
  // address out. One event loop and four workers serve it, apart from the main server's threads,
  // so a busy main server does not hold up a scrape.
  if (config_.metricsPort >= 0) {
    metricsServer_.Get("/metrics", [this](const HttpRequest&, HttpResponse& res) {
      res.SetHeader("Cache-Control", "no-store");
      res.SetContent(MetricsText(), "text/plain; version=0.0.4; charset=utf-8");
    });
    AddHealthRoutes(metricsServer_);
    if (auto listening = metricsServer_.Listen(config_.metricsHost, config_.metricsPort, 1, 4); !listening) {
      // The main server is already accepting by now, so it is stopped before the error is
      // returned; otherwise a failed start would go on serving.
      server_.Stop();
      return Error{"cannot listen for the metrics on " + config_.metricsHost + ":" +
                   std::to_string(config_.metricsPort) + ": " + listening.ErrorText()};
    }
    metricsPort_ = metricsServer_.Port();
  }
  return {};
}

// Called for the main server and for the operators' one, so both give the same answers. /healthz
// touches nothing but its own handler and shows that the process responds, while /readyz also asks
// the readiness probe and can fail while /healthz succeeds.
void GameService::AddHealthRoutes(HttpServer& server) {
  server.Get("/healthz", [](const HttpRequest&, HttpResponse& res) {
    res.SetHeader("Cache-Control", "no-store");
    res.SetContent("{\"status\":\"ok\"}", "application/json");
  });
  server.Get("/readyz", [this](const HttpRequest&, HttpResponse& res) {
    res.SetHeader("Cache-Control", "no-store");
    std::string why;
    if (readiness_ && readiness_->Ready(kReadyLimit, why)) {
      res.SetContent("{\"status\":\"ready\"}", "application/json");
      return;
    }
    res.status = 503;
    res.SetHeader("Retry-After", "1");
    res.SetContent("{\"status\":\"not ready\"}", "application/json");
    // The reason goes to the log and not to the client. It shares the request log's bound, so
    // frequent checks during a database outage cannot flood the output.
    if (requestLog_.Allow()) std::printf("service: not ready: %s\n", why.c_str());
  });
}

void GameService::Observe(const HttpRequest& req, const HttpResponse& res) {
  // Routes by their registered path; the content folder's files as one; anything else
  // (a POST nobody takes, another method) as one more, whatever path it named.
  const bool routed = server_.HasRoute(req);
  const std::string_view route = routed ? std::string_view(req.path)
                                 : (req.method == "GET" || req.method == "HEAD") ? std::string_view("static")
                                                                                 : std::string_view("unmatched");
  const auto now = std::chrono::steady_clock::now();
  // A request refused before its headers were read has no receive time; it counts as zero
  // duration, since subtracting the clock's epoch would record an enormous one.
  metrics_.CountRequest(route, res.status,
                        req.received == std::chrono::steady_clock::time_point{} ? std::chrono::steady_clock::duration{}
                                                                                 : now - req.received);
  if (config_.logRequests && requestLog_.Allow(now))
    std::printf("%s %s %d %zu\n", req.method.c_str(), req.path.c_str(), res.status, res.BodySize());
}

std::string GameService::MetricsText() {
  std::vector<MetricSample> samples;
  const auto add = [&](std::string name, std::string help, std::string type, double value) {
    samples.push_back({std::move(name), std::move(help), std::move(type), value});
  };
  // The pointers are tested because the page can be asked for before Start() has created these
  // parts; their samples are then left out instead of reported as zero.
  if (writes_) {
    add("terrace_writes_total", "Writes committed or refused by the database.", "counter", double(writes_->Writes()));
    add("terrace_write_batches_total", "Transactions the writer committed (each holds a batch of writes).", "counter",
        double(writes_->Commits()));
  }
  add("terrace_write_queue_depth", "Writes waiting for their batch to commit.", "gauge", double(writesWaiting_.load()));
  if (database_) {
    add("terrace_database_errors_total", "Statements and batches the database failed.", "counter",
        double(database_->Counters().errors.load()));
    add("terrace_database_retries_total", "Batches run again after a deadlock or serialization failure.", "counter",
        double(database_->Counters().retries.load()));
  }
  add("terrace_schema_version", "The version of the database's tables.", "gauge", double(schemaVersion_));
  if (content_) {
    add("terrace_content_cache_bytes", "Bytes the content cache holds.", "gauge", double(content_->HeldBytes()));
    add("terrace_content_cache_entries", "Files the content cache holds.", "gauge", double(content_->Entries()));
  }
  add("terrace_open_connections", "Client connections open now.", "gauge", double(server_.OpenConnections()));
  add("terrace_request_log_dropped_total", "Request log lines dropped by the log's bound.", "counter",
      double(requestLog_.DroppedTotal()));
  return metrics_.Render(samples);
}

// The servers go first: their Stop() waits for running handlers, so no handler is still inside
// StoreSigned when the write queue is destroyed. The joinable checks and reset() make a second
// call harmless, which matters because the destructor calls this again after an explicit stop.
void GameService::Stop() {
  metricsServer_.Stop();
  server_.Stop();
  if (periodicThread_.joinable()) {
    {
      std::lock_guard lock(periodicMutex_);
      // The flag is set under the mutex so that it cannot slip in between the thread's check and
      // its wait, where the notification would be lost.
      periodicStop_ = true;
    }
    periodicWake_.notify_all();
    periodicThread_.join();
  }
  if (flusher_.joinable()) {
    flushing_ = false;
    flusher_.join();
    std::fflush(stdout);
  }
  writes_.reset();  // what was queued is committed first
}

// The order of the checks matters. Freshness comes first, so std::stoll below gets only a ts that
// passed it; the replay guard comes last, so a request with a bad signature never marks one as
// used. Only POSTs are remembered, so a signed GET may be repeated within its window.
bool GameService::RequireSignature(const HttpRequest& request, HttpResponse& response, std::string_view fields,
                                   const std::string& secret, long long nowSeconds) {
  if (nowSeconds < 0) nowSeconds = std::time(nullptr);
  const std::string ts = request.Param("ts");
  const std::string sign = request.Param("sign");
  response.SetHeader("Content-Type", "application/json");
  if (!TimestampFresh(ts, nowSeconds)) {
    response.status = 403;
    response.SetContent("{\"error\":\"stale or missing ts\"}", "application/json");
    return false;
  }
  if (!SignatureValid(fields, secret, ts, sign)) {
    response.status = 403;
    response.SetContent("{\"error\":\"bad signature\"}", "application/json");
    return false;
  }
  if (request.method == "POST" && !replays_.FirstUse(sign, std::stoll(ts), nowSeconds)) {
    response.status = 409;
    response.SetContent("{\"error\":\"request already used\"}", "application/json");
    return false;
  }
  return true;
}

void GameService::ServeContent(const HttpRequest& req, HttpResponse& res) {
  // Only /play itself and what lies below /play/ go to the player; a file such as /player.png
  // still comes from the content folder.
  if (req.path == "/play" || req.path.starts_with("/play/")) return ServeWebPlayer(req, res);
  if (!content_) {
    res.status = 404;
    res.SetContent("not found", "text/plain");
    return;
  }
  ServeFile(*content_, req.path, req, res);
}

void GameService::ServeWebPlayer(const HttpRequest& req, HttpResponse& res) {
  if (!webPlayer_) {
    res.status = 404;
    res.SetContent("not found", "text/plain");
    return;
  }
  if (req.path == "/play") {
    // The slash is needed for relative links: from /play the page's "app.js" would resolve to
    // /app.js, from /play/ it resolves to /play/app.js.
    res.status = 301;
    res.SetHeader("Location", "/play/");
    return;
  }
  // The page is cross-origin isolated, so the player may run its work on threads; every
  // file is checked again on use (the names carry no version).
  res.SetHeader("Cross-Origin-Opener-Policy", "same-origin");
  res.SetHeader("Cross-Origin-Embedder-Policy", "require-corp");
  res.SetHeader("Cross-Origin-Resource-Policy", "same-origin");
  res.SetHeader("Cache-Control", "no-cache");
  // Cuts the five characters of "/play" and keeps the slash, so /play/ becomes "/", for which
  // ServeFile tries index.html.
  const std::string path = req.path.substr(5);
  if (path == "/settings.js") {
    const ServiceSecrets& s = config_.secrets;
    const std::pair<std::string_view, std::string_view> environment[] = {
        {"TERRACE_SECRET_PENALTY", s.penalty},
        {"TERRACE_SECRET_VOTING_READ", s.votingRead},
        {"TERRACE_SECRET_VOTE", s.vote},
        {"TERRACE_SECRET_SEASON_VOTE", s.seasonVote},
    };
    res.SetContent(WebPlayerSettingsScript(PublicUrl(), environment), "text/javascript");
    return;
  }
  // The player's large files are kept compressed beside themselves (NAME.gz).
  if (AcceptsGzip(req.Header("Accept-Encoding")) && !path.ends_with('/')) {
    // This lookup only decides whether a packed twin exists; without one the plain file is served
    // below. Validators and ranges then refer to the packed bytes, since ServeFile is given the
    // .gz name.
    if (auto packed = webPlayer_->Find(path + ".gz")) {
      res.SetHeader("Content-Encoding", "gzip");
      res.SetHeader("Vary", "Accept-Encoding");
      ServeFile(*webPlayer_, path + ".gz", req, res);
      if (res.status != 404 && res.status != 416) res.SetHeader("Content-Type", ContentTypeFor(path));
      return;
    }
  }
  ServeFile(*webPlayer_, path, req, res);
}

void GameService::ServeFile(ContentCache& files, std::string_view path, const HttpRequest& req, HttpResponse& res) {
  auto served = files.Find(path);
  // A folder's address answers with its index page, where it has one (a face paint team's
  // bundle location is checked that way); without one a folder is not found.
  if (!served && path.ends_with('/')) served = files.Find(std::string(path) + "index.html");
  if (!served) {
    res.status = 404;
    res.SetContent("not found", "text/plain");
    return;
  }
  const ContentFile& file = served->file;
  // The validators are set before the conditional check, so a 304 carries them as well.
  res.SetHeader("ETag", file.etag);
  res.SetHeader("Last-Modified", file.lastModified);
  res.SetHeader("Accept-Ranges", "bytes");
  const std::string ifNoneMatch = req.Header("If-None-Match");
  // If-None-Match takes precedence: when it is present and does not match, the date is not looked
  // at. The date is compared as text, so only the exact Last-Modified value sent earlier gives a
  // 304, not a later date.
  if (EtagMatches(ifNoneMatch, file.etag) ||
      (ifNoneMatch.empty() && !req.Header("If-Modified-Since").empty() &&
       req.Header("If-Modified-Since") == file.lastModified)) {
    res.status = 304;
    return;
  }
  res.SetHeader("Content-Type", file.contentType);
  const size_t size = served->size;
  // The part of the file an answer sends: a large file from the disk, otherwise the
  // cached file's own bytes, shared by every answer.
  std::shared_ptr<const std::string> bytes(served, &served->file.body);
  const auto send = [&](size_t offset, size_t length) {
    if (served->streamed) res.filePath = file.path;
    else res.sharedBody = bytes;
    res.bodyOffset = offset;
    res.bodyLength = length;
  };
  const std::string range = req.Header("Range");
  RangeRequest ranges = range.empty() ? RangeRequest{} : ParseRanges(range, size);
  // Several ranges of a large file: the whole file instead (a client may always get that).
  if (served->streamed && ranges.kind == RangeRequest::Kind::Partial && ranges.ranges.size() > 1) ranges = {};
  if (ranges.kind == RangeRequest::Kind::Unsatisfiable) {
    res.status = 416;
    res.SetHeader("Content-Range", "bytes */" + std::to_string(size));
    res.SetContent("range not satisfiable", "text/plain");
    return;
  }
  if (ranges.kind == RangeRequest::Kind::Whole) return send(0, size);
  res.status = 206;
  if (ranges.ranges.size() == 1) {
    const ByteRange& r = ranges.ranges.front();
    res.SetHeader("Content-Range",
                  "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) + "/" + std::to_string(size));
    // Both ends are inclusive, hence the plus one: bytes 0-99 of a 1000-byte file give "bytes
    // 0-99/1000" and a length of 100.
    return send(r.first, r.last - r.first + 1);
  }
  constexpr std::string_view kBoundary = "terrace-byteranges-7f3a9c";
  std::string body;
  // Several ranges are copied into one multipart body, each part with its own type and position.
  // Streamed files never get here, because their cached body holds no bytes; they were turned back
  // to the whole file above.
  for (const ByteRange& r : ranges.ranges) {
    body.append("--").append(kBoundary).append("\r\nContent-Type: ").append(file.contentType);
    body.append("\r\nContent-Range: bytes ").append(std::to_string(r.first)).append("-").append(std::to_string(r.last));
    body.append("/").append(std::to_string(size)).append("\r\n\r\n");
    body.append(*bytes, r.first, r.last - r.first + 1).append("\r\n");
  }
  body.append("--").append(kBoundary).append("--\r\n");
  res.SetContent(std::move(body), "multipart/byteranges; boundary=" + std::string(kBoundary));
}

}  // namespace Terrace::Service
