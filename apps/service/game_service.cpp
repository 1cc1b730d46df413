/*
 * Ties the HTTP server to its storage, its write queue and the content folder, and decides how a
 * content file is answered. Starting opens the database and the queue, installs the fallback and
 * the logger, listens, and only then builds the content cache, which needs the port. Stopping goes
 * the other way: the server first, so that no handler is left running when the queue is taken
 * down. Content requests pass through cache lookup, conditional headers and ranges, in that order;
 * feature routes call the signature check themselves.
 */
#include "apps/service/game_service.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "apps/service/signed_request.h"

namespace Terrace::Service {

namespace {

int IoThreadsFor(int configured) {
  if (configured > 0) return configured;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency() returns 0 when the count is unknown, which becomes 2 here; 16 cores
  // become 8.
  return std::clamp(cores, 2, 8);
}

// "a, b" names the ETag it has; "*" any.
bool EtagMatches(std::string_view header, std::string_view etag) {
  if (header.empty()) return false;
  if (header == "*") return true;
  size_t at = 0;
  while (at < header.size()) {
    // Splitting at commas suits the tags made here, which hold only hexadecimal digits and hyphens
    // between the quotes.
    size_t comma = header.find(',', at);
    std::string_view one = header.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    // The weak mark is dropped, so W/"1a-5" matches "1a-5".
    if (one.substr(0, 2) == "W/") one.remove_prefix(2);
    if (one == etag) return true;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return false;
}

}  // namespace

// The limits are read from config_, as the parameter has been moved from by then; this relies on
// config_ being declared before server_.
GameService::GameService(ServiceConfig config) : config_(std::move(config)), server_(config_.limits) {}

GameService::~GameService() { Stop(); }

Status GameService::Start() {
  auto db = ServiceDatabase::Open(config_.databasePath);
  if (!db) return Error{db.ErrorText()};
  database_ = std::move(db).Value();
  writes_ = std::make_unique<WriteQueue>(*database_);

  // Content last: routes registered by features come first.
  server_.SetFallback([this](const HttpRequest& req, HttpResponse& res) { ServeContent(req, res); });
  if (config_.logRequests) {
    // One line per request, written through stdout's buffer and flushed every 50 ms
    // rather than per line, so that logging does not serialise the I/O threads.
    server_.SetLogger([](const HttpRequest& req, const HttpResponse& res) {
      std::printf("%s %s %d %zu\n", req.method.c_str(), req.path.c_str(), res.status, res.BodySize());
    });
    // Set before the thread starts, or its loop could see false and end at once.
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
    // With port 0 the system picks the port, so there is no useful number to name.
    if (config_.port == 0) return Error{"cannot bind to " + config_.host + ": " + listening.ErrorText()};
    return Error{"cannot listen on " + config_.host + ":" + std::to_string(config_.port) + ": " +
                 listening.ErrorText()};
  }
  // PublicUrl() may fall back to Url(), which contains the port, so the port has to be stored
  // before the cache is given its address.
  port_ = server_.Port();
  content_ = std::make_unique<ContentCache>(config_.contentRoot, PublicUrl());
  return {};
}

// Can be called again, as the destructor does: each step does nothing the second time. It also
// joins the flusher when Start() failed after creating it.
void GameService::Stop() {
  server_.Stop();
  if (flusher_.joinable()) {
    // Cleared before joining, which then waits for about one 50 ms sleep at most; the flush after
    // it writes the lines logged since the last one.
    flushing_ = false;
    flusher_.join();
    std::fflush(stdout);
  }
  writes_.reset();  // what was queued is committed first
}

// The checks run in the order timestamp, signature, reuse, so only a POST that passed the first
// two reaches the replay guard. Other methods may repeat a signature while its timestamp is fresh.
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
  // std::stoll throws on text that does not begin with a number, so this stays behind the
  // timestamp check.
  if (request.method == "POST" && !replays_.FirstUse(sign, std::stoll(ts), nowSeconds)) {
    response.status = 409;
    response.SetContent("{\"error\":\"request already used\"}", "application/json");
    return false;
  }
  return true;
}

// The server runs the fallback on the connection's own event loop, so the time spent here,
// including reading a file on a cache miss, is time in which that loop's other connections wait.
void GameService::ServeContent(const HttpRequest& req, HttpResponse& res) {
  auto file = content_ ? content_->Find(req.path) : nullptr;
  // A folder's address answers with its index page, where it has one (a face paint team's
  // bundle location is checked that way); without one a folder is not found.
  if (!file && content_ && req.path.ends_with('/')) file = content_->Find(req.path + "index.html");
  if (!file) {
    res.status = 404;
    res.SetContent("not found", "text/plain");
    return;
  }
  // Set before the conditional check so that a 304 carries them too.
  res.SetHeader("ETag", file->etag);
  res.SetHeader("Last-Modified", file->lastModified);
  res.SetHeader("Accept-Ranges", "bytes");
  const std::string ifNoneMatch = req.Header("If-None-Match");
  // If-None-Match decides alone when it is present. The date is compared as text for equality, so
  // a client must send back exactly the Last-Modified it was given.
  if (EtagMatches(ifNoneMatch, file->etag) ||
      (ifNoneMatch.empty() && !req.Header("If-Modified-Since").empty() &&
       req.Header("If-Modified-Since") == file->lastModified)) {
    res.status = 304;
    return;
  }
  res.SetHeader("Content-Type", file->contentType);
  // The body is the cached file's own bytes, shared by every answer.
  std::shared_ptr<const std::string> bytes(file, &file->body);
  const size_t size = bytes->size();
  const std::string range = req.Header("Range");
  const RangeRequest ranges = range.empty() ? RangeRequest{} : ParseRanges(range, size);
  if (ranges.kind == RangeRequest::Kind::Unsatisfiable) {
    res.status = 416;
    res.SetHeader("Content-Range", "bytes */" + std::to_string(size));
    res.SetContent("range not satisfiable", "text/plain");
    return;
  }
  if (ranges.kind == RangeRequest::Kind::Whole) {
    // The pointer shares ownership of the whole ContentFile, so the bytes stay valid until they
    // are written even if the cache replaces the entry meanwhile.
    res.sharedBody = bytes;
    res.bodyOffset = 0;
    res.bodyLength = size;
    return;
  }
  res.status = 206;
  // Counted after merging: "bytes=0-99,100-199" of 1000 bytes is answered as the single range
  // "bytes 0-199/1000".
  if (ranges.ranges.size() == 1) {
    const ByteRange& r = ranges.ranges.front();
    res.SetHeader("Content-Range",
                  "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) + "/" + std::to_string(size));
    res.sharedBody = bytes;
    res.bodyOffset = r.first;
    // Both ends are inclusive, so 0-199 is 200 bytes.
    res.bodyLength = r.last - r.first + 1;
    return;
  }
  constexpr std::string_view kBoundary = "terrace-byteranges-7f3a9c";
  std::string body;
  // The parts are copied into one body. As merged ranges do not overlap, the file bytes copied add
  // up to no more than the file's size.
  for (const ByteRange& r : ranges.ranges) {
    body.append("--").append(kBoundary).append("\r\nContent-Type: ").append(file->contentType);
    body.append("\r\nContent-Range: bytes ").append(std::to_string(r.first)).append("-").append(std::to_string(r.last));
    body.append("/").append(std::to_string(size)).append("\r\n\r\n");
    body.append(*bytes, r.first, r.last - r.first + 1).append("\r\n");
  }
  body.append("--").append(kBoundary).append("--\r\n");
  // Replaces the file's own Content-Type set above, which each part now carries instead.
  res.SetContent(std::move(body), "multipart/byteranges; boundary=" + std::string(kBoundary));
}

}  // namespace Terrace::Service
