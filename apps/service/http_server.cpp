/*
 * Serves HTTP/1.1 connections on several event loops, each run by one thread, with route handlers
 * moved to a pool of workers. A Session belongs to one loop and goes round from ReadHeader to
 * Dispatch to Answer and back, or ends through Linger and Close. Pending operations hold a shared
 * pointer to their session, which lives as long as one of them is outstanding, while the registry
 * holds only weak pointers. Routes and hooks are read without a lock, so they have to be set
 * before Listen(). Stop() lets requests in flight finish within a grace period before it ends the
 * loops and joins the threads.
 */
#include "apps/service/http_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>
#include <netinet/tcp.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace Terrace::Service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Compares without regard to case, as header names need. The casts matter because std::tolower is
// undefined for negative values, which a plain char above 127 can be.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Pairs are split before they are decoded, so an escaped separator stays part of its value:
// "a=1%262&b" gives a = "1&2" and b = "". Empty pairs, as in "a=1&&b=2", are skipped.
void ParseQuery(std::string_view query, std::vector<std::pair<std::string, std::string>>& out) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    out.emplace_back(PercentDecode(pair.substr(0, eq), true),
                     eq == std::string_view::npos ? std::string{} : PercentDecode(pair.substr(eq + 1), true));
  }
}

struct Route {
  HttpHandler handler;
  // Zero stands for the server's general body limit; OnHeader makes that choice.
  size_t bodyLimit = 0;
  // A handler run on the I/O thread must not block, because every connection of that loop waits
  // for it.
  bool onIoThread = false;
};

}  // namespace

std::string PercentDecode(std::string_view text, bool plusAsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // An escape that is cut short or has a non-hex digit is kept as it stands: "%41" gives "A",
    // while "%4" and "%zz" come through unchanged. The decoded text is not scanned again, so
    // "%2541" gives "%41".
    if (c == '%' && i + 2 < text.size()) {
      const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += plusAsSpace && c == '+' ? ' ' : c;
  }
  return out;
}

// The first of several parameters with the same name wins, and names are case-sensitive. A missing
// parameter and an empty one both give an empty string; HasParam tells them apart.
std::string HttpRequest::Param(std::string_view name) const {
  for (const auto& [k, v] : params)
    if (k == name) return v;
  return {};
}

bool HttpRequest::HasParam(std::string_view name) const {
  return std::any_of(params.begin(), params.end(), [&](const auto& p) { return p.first == name; });
}

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (SameText(k, name)) return v;
  return {};
}

void HttpResponse::SetContent(std::string content, std::string_view contentType) {
  body = std::move(content);
  // Answer prefers a shared body over the response's own, so one left from an earlier call would
  // be sent instead of this content.
  sharedBody.reset();
  SetHeader("Content-Type", contentType);
}

// The bytes are not copied: the response shares them with whoever else holds the pointer. A null
// pointer gives an empty body.
void HttpResponse::SetSharedContent(std::shared_ptr<const std::string> content, std::string_view contentType) {
  body.clear();
  bodyOffset = 0;
  bodyLength = content ? content->size() : 0;
  sharedBody = std::move(content);
  SetHeader("Content-Type", contentType);
}

// Replaces a header of the same name in any spelling, so each name set through here appears once
// and the last value wins.
void HttpResponse::SetHeader(std::string_view name, std::string_view value) {
  for (auto& [k, v] : headers) {
    if (SameText(k, name)) {
      v = std::string(value);
      return;
    }
  }
  headers.emplace_back(std::string(name), std::string(value));
}

std::string HttpResponse::Header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (SameText(k, name)) return v;
  return {};
}

class Session;

struct HttpServer::Impl {
  HttpLimits limits;
  std::unordered_map<std::string, Route> gets, posts;
  HttpHandler fallback;
  std::function<void(const HttpRequest&)> observer;
  std::function<void(const HttpRequest&, const HttpResponse&)> logger;
  std::function<void(const HttpRequest&, const HttpResponse&)> meter;

  // Declared before the I/O context: sessions leave this registry while it goes.
  std::mutex sessionsMutex;
  // Weak pointers, so that the registry never keeps a connection alive; the raw pointer is just a
  // key by which a session's destructor finds its own entry.
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  std::atomic<bool> stopping{false};

  // One event loop per I/O thread, each with its own connections (no locks between them);
  // the first also accepts, and hands each new connection to the next loop in turn.
  std::vector<std::unique_ptr<asio::io_context>> loops;
  size_t nextLoop = 0;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> retryTimer;
  std::unique_ptr<asio::thread_pool> workers;
  std::vector<std::thread> threads;

  void Accept();
};

// One connection: read a request's headers, then (within its limit) its body, answer,
// and read the next one while the client keeps the connection.
class Session : public std::enable_shared_from_this<Session> {
  struct Answer_;

 public:
  Session(tcp::socket socket, HttpServer::Impl& server) : stream_(std::move(socket)), server_(server) {}
  // Takes the registry's mutex, so the last shared pointer to a session must not be dropped while
  // that mutex is held.
  ~Session() {
    std::lock_guard lock(server_.sessionsMutex);
    server_.sessions.erase(this);
  }

  // Registration happens here and not in the constructor, because weak_from_this() works only once
  // a shared pointer owns the session. The caller is on the accepting loop's thread, so the first
  // read is dispatched to the session's own loop; from then on the stream is touched only there.
  void Run() {
    {
      std::lock_guard lock(server_.sessionsMutex);
      server_.sessions.emplace(this, weak_from_this());
    }
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

  // From Stop(): a connection waiting for a request goes now; one in flight after its answer.
  void RequestStop() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      self->closing_ = true;
      if (self->state_ == State::ReadingHeader) self->Close();
    });
  }

 private:
  enum class State { ReadingHeader, ReadingBody, Handling, Writing, Closed };

  void ReadHeader() {
    // Checked before each request, which also catches a connection registered after Stop()
    // gathered its list: it sees the flag here and closes.
    if (server_.stopping || closing_) return Close();
    state_ = State::ReadingHeader;
    request_ = HttpRequest{};  // an error answer before the next headers names no earlier request
    // A parser handles one message, so each request gets a new one. The buffer is kept, because it
    // may already hold the start of the next request when a client sends several without waiting.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits.headerBytes));
    // The route's limit is set once the headers name the route.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    // The deadline runs from the start of the wait, so it also closes a kept connection on which
    // no further request arrives in time.
    stream_.expires_after(server_.limits.headerDeadline);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) {
      if (ec == http::error::header_limit) return Refuse(431, "headers too large");
      // A parse error is answered; a timeout, a close or a half-sent request is not.
      if (ec.category() == beast::error_code(http::error::header_limit).category() && ec != http::error::end_of_stream &&
          ec != http::error::partial_message && state_ != State::Closed)
        return Refuse(400, "bad request: " + ec.message());
      return Close();
    }
    const auto& message = parser_->get();
    request_.received = std::chrono::steady_clock::now();
    request_.method = std::string(message.method_string());
    request_.target = std::string(message.target());
    const std::string_view target(request_.target);
    const size_t question = target.find('?');
    // The target is split at the first '?' before decoding, so "%3F" in a path does not begin a
    // query. A '+' stays a plus in the path but becomes a space in parameters: "/a+b?x=1+2" gives
    // the path "/a+b" and x = "1 2".
    request_.path = PercentDecode(target.substr(0, question), false);
    if (question != std::string_view::npos) ParseQuery(target.substr(question + 1), request_.params);
    size_t fields = 0;
    for (const auto& field : message) {
      if (++fields > server_.limits.headerFields) return Refuse(431, "too many headers");
      request_.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    if (server_.observer) server_.observer(request_);

    route_ = nullptr;
    const bool get = message.method() == http::verb::get || message.method() == http::verb::head;
    // HEAD uses the GET table; Answer leaves the body out later, so handlers need no case for it.
    auto& table = get ? server_.gets : server_.posts;
    if (get || message.method() == http::verb::post) {
      const auto found = table.find(request_.path);
      // Points into the route table and is used again after the body has arrived, one more reason
      // why the tables must stay as they are while the server runs.
      if (found != table.end()) route_ = &found->second;
    }
    // The fallback takes only GET and HEAD, so a POST without a route and any other method end
    // here with a 404.
    if (!route_ && !(get && server_.fallback)) {
      // The body of a request nobody takes is not read.
      closing_ = true;
      return Answer(NotFound());
    }
    const size_t limit = route_ && route_->bodyLimit ? route_->bodyLimit : server_.limits.bodyBytes;
    // A declared length above the limit is refused before any of the body is read. A chunked body
    // declares none, so the parser's own limit, set below, catches it in ReadBody.
    if (const auto length = parser_->content_length(); length && *length > limit)
      return Refuse(413, "body too large");
    parser_->body_limit(limit);
    if (parser_->is_done()) return Dispatch();
    state_ = State::ReadingBody;
    // Such a client holds its body back until it is told to go on, so the interim answer is
    // written first and reading starts once it is out. The checks above have already run, so a
    // request that is refused anyway never gets its body invited.
    if (SameText(request_.Header("Expect"), "100-continue")) {
      auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, message.version());
      stream_.expires_after(server_.limits.writeDeadline);
      http::async_write(stream_, *interim, [self = shared_from_this(), interim](beast::error_code e, size_t) {
        if (e) return self->Close();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    // One deadline covers the whole body, not each piece, so a client that trickles bytes cannot
    // extend it.
    stream_.expires_after(server_.limits.bodyDeadline);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec == http::error::body_limit) return self->Refuse(413, "body too large");
      if (ec) return self->Close();
      self->request_.body = std::move(self->parser_->get().body());
      self->Dispatch();
    });
  }

  static HttpResponse NotFound() {
    HttpResponse r;
    r.status = 404;
    r.SetContent("not found", "text/plain");
    return r;
  }

  void Dispatch() {
    state_ = State::Handling;
    // No deadline runs during handling: how long a handler takes is not limited here, and the
    // write deadline starts in Answer.
    stream_.expires_never();
    const HttpHandler& handler = route_ ? route_->handler : server_.fallback;
    if (!route_ || route_->onIoThread) {
      HttpResponse response;
      Run(handler, request_, response);
      return Answer(std::move(response));
    }
    // The worker may read request_ without a lock because no read is outstanding while a handler
    // runs, so nothing changes it. The answer is posted back to the session's loop, since the
    // stream must not be touched from a worker thread.
    asio::post(*server_.workers, [self = shared_from_this(), &handler] {
      HttpResponse response;
      Run(handler, self->request_, response);
      asio::post(self->stream_.get_executor(),
                 [self, response = std::move(response)]() mutable { self->Answer(std::move(response)); });
    });
  }

  // Turns an exception into a 503, so one failing handler takes down neither its thread nor the
  // server. The response is started afresh because the handler may have filled part of it before
  // it threw.
  static void Run(const HttpHandler& handler, const HttpRequest& request, HttpResponse& response) {
    try {
      handler(request, response);
    } catch (const std::exception& e) {
      // The details go to the log; the client is told to come back.
      std::fprintf(stderr, "service: %s %s failed: %s\n", request.method.c_str(), request.path.c_str(), e.what());
      response = HttpResponse{};
      response.status = 503;
      response.SetHeader("Retry-After", "1");
      response.SetContent("{\"error\":\"unavailable, try again\"}", "application/json");
    }
  }

  // An error answer, then the connection closes (the rest of the request is not read).
  void Refuse(int status, const std::string& why) {
    closing_ = true;
    HttpResponse r;
    r.status = status;
    r.SetContent(std::string("{\"error\":\"") + std::string(why) + "\"}", "application/json");
    Answer(std::move(r));
  }

  // Every answer goes through here, from handlers and refusals alike. The response is moved into
  // an Answer_ first and the message then points at its bytes, so that object has to live until
  // the write completes; the completion handlers hold it for that reason.
  void Answer(HttpResponse response) {
    if (state_ == State::Closed) return;
    state_ = State::Writing;
    const bool head = request_.method == "HEAD";
    // When the headers never parsed there is no version to echo, so 11, meaning HTTP/1.1, is used,
    // and the connection is not kept.
    const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
    const bool keepAlive = !closing_ && !server_.stopping && parser_ && parser_->is_header_done() &&
                           parser_->get().keep_alive();
    answer_ = std::make_shared<Answer_>();
    answer_->keepAlive = keepAlive;
    answer_->response = std::move(response);
    HttpResponse& r = answer_->response;
    // The file is opened only when its bytes will really be sent; a HEAD or a 304 needs just the
    // headers.
    const bool fromFile = !r.filePath.empty() && !head && !r.headOnly && r.status != 304;
    if (fromFile) {
      answer_->fd = ::open(r.filePath.c_str(), O_RDONLY | O_CLOEXEC);
      if (answer_->fd < 0) {
        r = HttpResponse{};
        r.status = 404;
        r.SetContent("not found", "text/plain");
        // The replacement has no file path, so this second call cannot come back here. It returns
        // before the meter runs, so the request is counted once, as a 404.
        return Answer(std::move(r));
      }
      answer_->offset = r.bodyOffset;
      answer_->remaining = r.bodyLength;
    }
    auto& out = answer_->message;
    out.version(version);
    out.result(static_cast<unsigned>(r.status));
    for (const auto& [name, value] : r.headers) out.set(name, value);
    const char* data = r.sharedBody ? r.sharedBody->data() + r.bodyOffset : r.body.data();
    const size_t size = r.BodySize();
    if (fromFile) {
      out.body() = {data, 0};
      out.content_length(size);
    } else if (head || r.headOnly || r.status == 304) {
      out.body() = {data, 0};
      // HEAD still states the length a GET would have sent, while a 304 states none.
      if (r.status != 304) out.content_length(size);
    } else {
      out.body() = {data, size};
      out.content_length(size);
    }
    out.keep_alive(keepAlive);
    // Called before the write starts, so the meter and the logger see answers as they are begun,
    // not whether the client received them.
    if (server_.meter) server_.meter(request_, r);
    if (server_.logger) server_.logger(request_, r);
    stream_.expires_after(server_.limits.writeDeadline);
    if (fromFile) {
      // The headers, then the file a chunk at a time: one chunk in memory per connection.
      answer_->serializer.emplace(out);
      http::async_write_header(stream_, *answer_->serializer,
                               [self = shared_from_this(), answer = answer_](beast::error_code ec, size_t) {
                                 if (ec) return self->Close();
                                 self->SendFileChunk(answer);
                               });
      return;
    }
    http::async_write(stream_, out, [self = shared_from_this(), answer = answer_](beast::error_code ec, size_t) {
      if (ec) return self->Close();
      self->Answered(*answer);
    });
  }

  void Answered(const Answer_& answer) {
    if (!answer.keepAlive) return Linger();
    ReadHeader();
  }

  // Sends one piece and continues from its own completion until nothing remains; a range of
  // 300,000 bytes goes out as 131,072, 131,072 and 37,856. pread takes the position as an
  // argument, so the answer's offset is the only state to keep.
  void SendFileChunk(const std::shared_ptr<Answer_>& answer) {
    if (answer->remaining == 0) return Answered(*answer);
    if (answer->chunk.empty()) answer->chunk.resize(kFileChunkBytes);
    const size_t want = std::min(answer->remaining, answer->chunk.size());
    const ssize_t got = ::pread(answer->fd, answer->chunk.data(), want, static_cast<off_t>(answer->offset));
    if (got <= 0) return Close();  // the file shrank: the promised length cannot be kept
    answer->offset += static_cast<size_t>(got);
    answer->remaining -= static_cast<size_t>(got);
    // The deadline starts again with each piece, so a large file may take long in total as long as
    // each piece gets through in time.
    stream_.expires_after(server_.limits.writeDeadline);
    asio::async_write(stream_, asio::buffer(answer->chunk.data(), static_cast<size_t>(got)),
                      [self = shared_from_this(), answer](beast::error_code ec, size_t) {
                        if (ec) return self->Close();
                        self->SendFileChunk(answer);
                      });
  }

  // After the last answer: no more writes, and what the client still sends (the rest of
  // a refused body) is read and dropped for a moment, so that the close does not reset
  // the connection before the client has read the answer.
  void Linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    state_ = State::Writing;
    // Set once, and Drain does not renew it, so a client that keeps sending is cut off after a
    // second.
    stream_.expires_after(std::chrono::milliseconds(1000));
    Drain();
  }
  void Drain() {
    stream_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Close();
      self->Drain();
    });
  }

  // Can be called more than once; the first call counts. Closing the stream makes pending
  // operations complete with an error, and the session is destroyed when the last of their
  // handlers lets go of it. The Closed state makes Answer drop anything that still arrives.
  void Close() {
    if (state_ == State::Closed) return;
    state_ = State::Closed;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  static constexpr size_t kFileChunkBytes = 128 * 1024;

  struct Answer_ {
    // The descriptor belongs to the answer, so it is closed on every way out, including a failed
    // write in the middle of a file.
    ~Answer_() {
      if (fd >= 0) ::close(fd);
    }
    HttpResponse response;
    http::response<http::span_body<const char>> message;
    std::optional<http::response_serializer<http::span_body<const char>>> serializer;
    bool keepAlive = false;
    int fd = -1;  // a body from a file
    size_t offset = 0, remaining = 0;
    std::vector<char> chunk;
  };

  beast::tcp_stream stream_;
  HttpServer::Impl& server_;
  beast::flat_buffer buffer_;  // bounded by the header limit and the body limit
  std::optional<http::request_parser<http::string_body>> parser_;
  HttpRequest request_;
  const Route* route_ = nullptr;
  std::shared_ptr<Answer_> answer_;
  State state_ = State::ReadingHeader;
  bool closing_ = false;
  std::array<char, 4096> drain_{};
};

void HttpServer::Impl::Accept() {
  // With four loops the connections go to 0, 1, 2, 3 and then 0 again. The counter needs no lock:
  // it changes in Listen() before the threads start and afterwards only on the first loop.
  asio::io_context& loop = *loops[nextLoop++ % loops.size()];
  acceptor->async_accept(loop, [this](beast::error_code ec, tcp::socket socket) {
    if (stopping || !acceptor->is_open()) return;
    if (ec) {
      // Out of descriptors or a connection gone before it was taken: try again shortly.
      retryTimer->expires_after(std::chrono::milliseconds(20));
      retryTimer->async_wait([this](beast::error_code e) {
        if (!e && !stopping) Accept();
      });
      return;
    }
    beast::error_code ignored;
    // Turns off the delay for small segments, so the short tail of an answer goes out without
    // waiting for the client to acknowledge what came before.
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Session>(std::move(socket), *this)->Run();
    Accept();
  });
}

HttpServer::HttpServer(HttpLimits limits) : impl_(std::make_unique<Impl>()) { impl_->limits = limits; }

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Get(std::string path, HttpHandler handler) {
  // Registering the same path again replaces the earlier handler. The zero limit means the
  // server's general body limit applies.
  impl_->gets[std::move(path)] = Route{std::move(handler), 0, false};
}

void HttpServer::Post(std::string path, HttpHandler handler, size_t bodyLimit) {
  impl_->posts[std::move(path)] = Route{std::move(handler), bodyLimit, false};
}

void HttpServer::SetFallback(HttpHandler handler) { impl_->fallback = std::move(handler); }

void HttpServer::SetObserver(std::function<void(const HttpRequest&)> observer) {
  impl_->observer = std::move(observer);
}

void HttpServer::SetLogger(std::function<void(const HttpRequest&, const HttpResponse&)> logger) {
  impl_->logger = std::move(logger);
}

void HttpServer::SetMeter(std::function<void(const HttpRequest&, const HttpResponse&)> meter) {
  impl_->meter = std::move(meter);
}

Status HttpServer::Listen(const std::string& host, int port, int ioThreads, int workerThreads) {
  if (running_) return Error{"already listening"};
  Impl& s = *impl_;
  s.loops.clear();
  // Each context is told to expect a single thread, so only one thread may ever run it.
  for (int i = 0; i < std::max(1, ioThreads); ++i) s.loops.push_back(std::make_unique<asio::io_context>(1));
  beast::error_code ec;
  tcp::resolver resolver(*s.loops.front());
  const auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, ec);
  if (ec || endpoints.empty()) return Error{"cannot resolve " + host + ": " + ec.message()};
  // Only the first address the name resolves to is bound, even if there are more.
  const tcp::endpoint endpoint = endpoints.begin()->endpoint();
  s.acceptor.emplace(*s.loops.front());
  s.acceptor->open(endpoint.protocol(), ec);
  if (!ec) s.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor->bind(endpoint, ec);
  // The system's largest backlog: a stadium's phones connect in bursts.
  if (!ec) s.acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    s.acceptor.reset();
    return Error{ec.message()};
  }
  // Read back from the socket, because with port 0 the system has only now chosen the number.
  port_ = s.acceptor->local_endpoint().port();
  s.retryTimer.emplace(*s.loops.front());
  s.workers = std::make_unique<asio::thread_pool>(static_cast<size_t>(std::max(1, workerThreads)));
  s.stopping = false;
  // The first accept is queued before any loop runs, so it cannot race with the loops' threads.
  s.Accept();
  for (auto& loop : s.loops) {
    s.threads.emplace_back([l = loop.get()] {
      auto work = asio::make_work_guard(*l);  // a loop without connections yet keeps running
      l->run();
    });
  }
  running_ = true;
  return {};
}

void HttpServer::Stop() {
  // The exchange lets one caller through, so a second Stop(), such as the destructor's, returns at
  // once.
  if (!running_.exchange(false)) return;
  Impl& s = *impl_;
  s.stopping = true;
  // The acceptor and the timer are used on the first loop, so they are closed there and not from
  // this thread.
  asio::post(*s.loops.front(), [&s] {
    beast::error_code ignored;
    s.acceptor->close(ignored);
    s.retryTimer->cancel();
  });
  // Strong pointers are gathered under the lock and released outside it, because a session's
  // destructor takes the same mutex.
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard lock(s.sessionsMutex);
    for (auto& [raw, weak] : s.sessions)
      if (auto session = weak.lock()) open.push_back(std::move(session));
  }
  for (auto& session : open) session->RequestStop();
  // Without this the list itself would keep the sessions registered, and the wait below would
  // always last the full grace period.
  open.clear();
  const auto deadline = std::chrono::steady_clock::now() + s.limits.shutdownGrace;
  while (OpenConnections() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (auto& loop : s.loops) loop->stop();
  for (auto& t : s.threads) t.join();
  s.threads.clear();
  // Joined while the loops still exist: a handler that finishes late posts its answer to its
  // session's loop, which must not be gone yet.
  s.workers->join();
  s.workers.reset();
  s.retryTimer.reset();
  s.acceptor.reset();
  s.loops.clear();  // what was still open goes with them
}

// Repeats the lookup OnHeader makes, with HEAD counted as GET, so the two have to change together.
bool HttpServer::HasRoute(const HttpRequest& request) const {
  const bool get = request.method == "GET" || request.method == "HEAD";
  if (!get && request.method != "POST") return false;
  const auto& table = get ? impl_->gets : impl_->posts;
  return table.find(request.path) != table.end();
}

// A connection counts until its session is destroyed, not just closed; Stop() relies on that when
// it waits for zero.
size_t HttpServer::OpenConnections() const {
  std::lock_guard lock(impl_->sessionsMutex);
  return impl_->sessions.size();
}

}  // namespace Terrace::Service
