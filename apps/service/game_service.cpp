#include "apps/service/game_service.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "apps/service/signed_request.h"
#include "apps/service/web_player.h"

namespace Terrace::Service {

namespace {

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
    if (one.substr(0, 2) == "W/") one.remove_prefix(2);
    if (one == etag) return true;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return false;
}

// The signatures of signed writes accepted within the window, kept with the writes: when
// each leaves the window (its ts plus the window: the same for a replay, whose ts is
// signed) and the first 64 bits of the signature (a SHA-512 spreads them evenly; two
// writes of one second share them by chance about once in 10^10 at 20,000 writes a
// second). Keyed in that order, new rows go in at the end of the index, so a batch
// touches a few of its pages rather than one a write, and the past goes as a range.
void EnsureSignatureSchema(ServiceDatabase& db) {
  const bool postgres = db.Dialect() == SqlDialect::Postgres;
  std::string sql = postgres ? "BEGIN; SELECT pg_advisory_xact_lock(7215000);" : "BEGIN IMMEDIATE;";
  sql += std::string("CREATE TABLE IF NOT EXISTS service_signatures (expires_at BIGINT NOT NULL, "
                     "sign_key BIGINT NOT NULL, PRIMARY KEY (expires_at, sign_key))") +
         (postgres ? ";" : " WITHOUT ROWID;") + "COMMIT;";
  if (auto made = db.Exec(sql); !made) {
    db.Exec("ROLLBACK");
    std::printf("service: cannot prepare the signatures table: %s\n", made.ErrorText().c_str());
  }
}

// The key of a signature (already checked: 128 hex digits).
long long SignatureKey(std::string_view sign) {
  uint64_t key = 0;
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
  response = HttpResponse{};
  response.status = 503;
  response.SetHeader("Retry-After", "1");
  response.SetHeader("Cache-Control", "no-store");
  response.SetContent("{\"error\":\"unavailable, try again\"}", "application/json");
}

void GameService::AddPeriodicTask(std::function<void()> task) { periodic_.push_back(std::move(task)); }

void GameService::RunPeriodicTasks() {
  std::unique_lock lock(periodicMutex_);
  auto lastPrune = std::chrono::steady_clock::now();
  while (!periodicWake_.wait_for(lock, std::chrono::seconds(1), [this] { return periodicStop_; })) {
    lock.unlock();
    for (const auto& task : periodic_) task();
    // Signatures past the window: a request that old is refused as stale anyway.
    if (std::chrono::steady_clock::now() - lastPrune >= std::chrono::seconds(30)) {
      lastPrune = std::chrono::steady_clock::now();
      const long long now = std::time(nullptr);
      if (auto pruned = database_->Query("DELETE FROM service_signatures WHERE expires_at < ?1", {now}); !pruned)
        std::printf("service: cannot prune the signatures: %s\n", pruned.ErrorText().c_str());
    }
    lock.lock();
  }
}

std::optional<std::vector<SqlRow>> GameService::StoreSigned(const HttpRequest& request, HttpResponse& response,
                                                            SqlWrite write, std::string orderKey) {
  const std::string sign = request.Param("sign");
  long long ts = 0;
  const std::string tsText = request.Param("ts");
  std::from_chars(tsText.data(), tsText.data() + tsText.size(), ts);
  write.insert(write.begin(), SqlStatement{"INSERT INTO service_signatures (expires_at, sign_key) VALUES (?1, ?2)",
                                           {ts + kSignedRequestWindowSeconds, SignatureKey(sign)}});
  auto stored = writes_->Write(std::move(write), std::move(orderKey));
  if (stored) return std::move(stored).Value();
  if (IsDuplicateKey(stored.ErrorText())) {
    response.status = 409;
    response.SetContent("{\"error\":\"request already used\"}", "application/json");
    return std::nullopt;
  }
  replays_.Forget(sign);  // nothing was stored: the client may send it again
  AnswerUnavailable(response, "a write was not stored", stored.ErrorText());
  return std::nullopt;
}

GameService::GameService(ServiceConfig config) : config_(std::move(config)), server_(config_.limits) {}

GameService::~GameService() { Stop(); }

Status GameService::Start() {
  auto db = ServiceDatabase::Open(config_.databasePath);
  if (!db) return Error{db.ErrorText()};
  database_ = std::move(db).Value();
  EnsureSignatureSchema(*database_);
  writes_ = std::make_unique<WriteQueue>(*database_);
  periodicStop_ = false;
  periodicThread_ = std::thread([this] { RunPeriodicTasks(); });

  // Content last: routes registered by features come first.
  server_.SetFallback([this](const HttpRequest& req, HttpResponse& res) { ServeContent(req, res); });
  if (config_.logRequests) {
    // One line per request, written through stdout's buffer and flushed every 50 ms
    // rather than per line, so that logging does not serialise the I/O threads.
    server_.SetLogger([](const HttpRequest& req, const HttpResponse& res) {
      std::printf("%s %s %d %zu\n", req.method.c_str(), req.path.c_str(), res.status, res.BodySize());
    });
    flushing_ = true;
    flusher_ = std::thread([this] {
      while (flushing_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::fflush(stdout);
      }
    });
  }
  if (auto listening = server_.Listen(config_.host, config_.port, IoThreadsFor(config_.ioThreads),
                                      config_.workerThreads);
      !listening) {
    if (config_.port == 0) return Error{"cannot bind to " + config_.host + ": " + listening.ErrorText()};
    return Error{"cannot listen on " + config_.host + ":" + std::to_string(config_.port) + ": " +
                 listening.ErrorText()};
  }
  port_ = server_.Port();
  content_ = std::make_unique<ContentCache>(config_.contentRoot, PublicUrl());
  if (!config_.webPlayerRoot.empty()) webPlayer_ = std::make_unique<ContentCache>(config_.webPlayerRoot, PublicUrl());
  return {};
}

void GameService::Stop() {
  server_.Stop();
  if (periodicThread_.joinable()) {
    {
      std::lock_guard lock(periodicMutex_);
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
  const std::string path = req.path.substr(5);
  if (path == "/settings.js") {
    res.SetContent(WebPlayerSettingsScript(PublicUrl(), config_.secrets), "text/javascript");
    return;
  }
  // The player's large files are kept compressed beside themselves (NAME.gz).
  if (AcceptsGzip(req.Header("Accept-Encoding")) && !path.ends_with('/')) {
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
  res.SetHeader("ETag", file.etag);
  res.SetHeader("Last-Modified", file.lastModified);
  res.SetHeader("Accept-Ranges", "bytes");
  const std::string ifNoneMatch = req.Header("If-None-Match");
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
    return send(r.first, r.last - r.first + 1);
  }
  constexpr std::string_view kBoundary = "terrace-byteranges-7f3a9c";
  std::string body;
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
