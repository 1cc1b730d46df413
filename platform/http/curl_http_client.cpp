#include "platform/http/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace Terrace {

namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

long Milliseconds(double seconds) { return seconds <= 0 ? 0L : static_cast<long>(seconds * 1000.0 + 0.5); }

// libcurl reads a connect limit of 0 as its own 300 s; no limit of ours asks for the longest
// it takes (about 24 days), so the operating system's connect attempts decide.
long ConnectMilliseconds(double seconds) { return seconds <= 0 ? 0x7FFFFFFFL : Milliseconds(seconds); }

using Clock = std::chrono::steady_clock;

Clock::duration Pause(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
}

// "scheme://host:port", the key under which transfers share their connections; the URL
// itself when it does not parse (the transfer then fails on its own).
std::string HostKeyOf(const std::string& url) {
  std::string key = url;
  CURLU* parsed = curl_url();
  if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
      key = std::string(scheme) + "://" + host + ":" + (port ? port : "");
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return key;
}

// The connection was refused, or dropped before an answer came: trying again may work.
// A time-out (a slow answer) and any answer, whatever its status, are final.
bool ConnectionLost(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return true;
    default: return false;
  }
}

// One exchange: the easy handle and what it has gathered so far.
struct Transfer {
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  const HttpRequest* request = nullptr;
  std::shared_ptr<HttpOperation> op;  // empty for a blocking exchange
  std::shared_ptr<const std::string> caBlob;
  HttpResponse response;
  int64_t maxBytes = 0;
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // Queued transfers (frame loop form only).
  std::string hostKey;
  bool running = false;  // in the multi handle
  size_t retries = 0;    // tries again so far
  Clock::time_point notBefore{};

  // Whether this exchange goes again after failing with `code`, the pauses permitting.
  bool WorthRetrying(CURLcode code, const std::vector<double>& pauses) const {
    return request->method == HttpMethod::Get && !tooLarge && ConnectionLost(code) && retries < pauses.size();
  }
  // Forgets what the failed try gathered; the handle keeps its options.
  void ClearForRetry() {
    response = HttpResponse{};
    errorBuffer[0] = '\0';
    if (op) op->SetProgress(0, -1);
  }

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
  }
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (static_cast<int64_t>(t.response.body.size() + n) > t.maxBytes) {
    t.tooLarge = true;
    return 0;  // aborts the transfer with a write error
  }
  t.response.body.append(data, n);
  return n;
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response begins (after a redirect or a 100 Continue): keep only the last one's.
    t.response.headers.clear();
    return n;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  t.response.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
  return n;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t /*ulTotal*/, curl_off_t /*ulNow*/) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.op) t.op->SetProgress(static_cast<int64_t>(now), total > 0 ? static_cast<int64_t>(total) : -1);
  return 0;
}

Result<HttpResponse> OutcomeOf(Transfer& t, CURLcode code) {
  if (code != CURLE_OK) {
    if (t.tooLarge) return Error{"response too large (over " + std::to_string(t.maxBytes) + " bytes)"};
    std::string text = t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(code));
    return Error{std::move(text)};
  }
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  t.response.statusCode = static_cast<int>(status);
  char* url = nullptr;
  if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) t.response.finalUrl = url;
  return std::move(t.response);
}

}  // namespace

struct CurlHttpClient::Impl {
  using Finished = std::pair<std::shared_ptr<HttpOperation>, Result<HttpResponse>>;

  CurlHttpClientOptions options;
  std::shared_ptr<const std::string> caBlob;  // system store plus the extra CA file
  CURLM* multi = nullptr;
  std::thread thread;

  // Between the frame loop and the transfer thread, guarded by `mutex`.
  std::mutex mutex;
  std::vector<std::unique_ptr<Transfer>> incoming;  // sent, not yet taken by the thread
  std::vector<Finished> finished;                   // in the order they finished
  bool stopping = false;
  std::atomic<bool> anyFinished{false};  // `finished` is not empty: the frame loop's cheap look

  // The transfer thread's: sent and not completed, in the order sent, running ones and
  // those waiting their turn; and the transfers running per host.
  std::vector<std::unique_ptr<Transfer>> transfers;
  std::map<std::string, int, std::less<>> runningPerHost;

  // The frame loop's: requests sent and not yet completed (for InFlightCount), and the
  // batch being handed back (kept for its storage).
  std::vector<std::shared_ptr<HttpOperation>> sent;
  std::vector<Finished> delivering;
  bool polling = false;

  // Frame loop (the client's destructor). Stops the thread, then lets every request go.
  ~Impl() {
    if (thread.joinable()) {
      {
        std::lock_guard lock(mutex);
        stopping = true;
      }
      curl_multi_wakeup(multi);
      thread.join();
    }
    for (auto& t : transfers)
      if (t->running) curl_multi_remove_handle(multi, t->easy);
    transfers.clear();
    incoming.clear();
    finished.clear();
    for (auto& op : sent) op->Complete(Error{"HTTP client shut down"}, HttpOperation::Notify::No);
    sent.clear();
    if (multi) curl_multi_cleanup(multi);
  }

  // The transfer thread: takes new requests, moves every transfer on, and queues the
  // finished ones for the frame loop; between rounds it sleeps in curl_multi_poll until
  // a socket is ready, curl's own timer is due, a retry's pause is over, or Send, Cancel
  // or the destructor wake it.
  void Run() {
    std::vector<Finished> done;
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        for (auto& t : incoming) transfers.push_back(std::move(t));
        incoming.clear();
      }
      // Cancelled requests leave the set before anything else moves.
      std::erase_if(transfers, [&](const std::unique_ptr<Transfer>& t) {
        if (!t->op->Cancelled()) return false;
        StopRunning(*t);
        return true;
      });
      // Rounds until curl has nothing more to say: a transfer that ends inside a round
      // (an answer already waiting on a kept connection) frees its slot for the next.
      for (bool again = true; again;) {
        again = false;
        StartWaiting(done);
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
          if (msg->msg != CURLMSG_DONE) continue;
          Transfer* t = nullptr;
          curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
          const CURLcode code = msg->data.result;
          auto it = std::find_if(transfers.begin(), transfers.end(), [&](const auto& p) { return p.get() == t; });
          if (it == transfers.end()) continue;
          StopRunning(*t);
          again = true;
          if (t->WorthRetrying(code, options.retryPausesSeconds)) {
            // It keeps its place in the queue and goes again after the pause.
            t->notBefore = Clock::now() + Pause(options.retryPausesSeconds[t->retries]);
            ++t->retries;
            t->ClearForRetry();
            continue;
          }
          done.emplace_back(t->op, OutcomeOf(*t, code));
          transfers.erase(it);
        }
      }
      if (!done.empty()) {
        std::lock_guard lock(mutex);
        for (auto& f : done) finished.push_back(std::move(f));
        anyFinished.store(true, std::memory_order_release);
      }
      done.clear();
      curl_multi_poll(multi, nullptr, 0, PollMilliseconds(), nullptr);
    }
  }

  // How long the thread may sleep: until the earliest retry is due, at most a second
  // (curl_multi_poll also wakes for curl's own timers).
  int PollMilliseconds() const {
    const Clock::time_point now = Clock::now();
    Clock::duration wait = std::chrono::seconds(1);
    for (const auto& t : transfers)
      if (!t->running && t->notBefore > now) wait = std::min(wait, t->notBefore - now);
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
  }

  // Hands waiting transfers to curl, oldest first, while their hosts have free slots. A
  // transfer that cannot start completes with the error. Returns whether any started.
  bool StartWaiting(std::vector<Finished>& done) {
    const int cap = std::max(1, options.maxConnectionsPerHost);
    const Clock::time_point now = Clock::now();
    bool started = false;
    for (auto it = transfers.begin(); it != transfers.end();) {
      Transfer& t = **it;
      if (t.running || t.notBefore > now) {
        ++it;
        continue;
      }
      int& busy = runningPerHost[t.hostKey];
      if (busy >= cap) {
        ++it;
        continue;
      }
      if (curl_multi_add_handle(multi, t.easy) != CURLM_OK) {
        done.emplace_back(t.op, Error{"cannot start the transfer"});
        it = transfers.erase(it);
        continue;
      }
      t.running = true;
      ++busy;
      started = true;
      ++it;
    }
    return started;
  }

  void StopRunning(Transfer& t) {
    if (!t.running) return;
    curl_multi_remove_handle(multi, t.easy);
    t.running = false;
    --runningPerHost[t.hostKey];
  }

  // Returns an error text if the handle could not be set up.
  std::string Configure(Transfer& t, const HttpRequest& request) const {
    t.easy = curl_easy_init();
    if (!t.easy) return "cannot create a transfer";
    t.request = &request;
    t.caBlob = caBlob;
    t.maxBytes = options.maxResponseBytes;
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    if (curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK)
      return "cannot restrict the transfer to HTTP and HTTPS";
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // whatever this libcurl decodes (gzip, br...)
    curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Milliseconds(request.timeoutSeconds));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ConnectMilliseconds(request.connectTimeoutSeconds));

    // Certificates and host names are always checked; there is no switch to turn it off.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (caBlob) {
      curl_blob blob{const_cast<char*>(caBlob->data()), caBlob->size(), CURL_BLOB_NOCOPY};
      if (curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob) != CURLE_OK)
        return "this libcurl cannot take an in-memory CA store";
    } else if (!options.systemCaFile.empty()) {
      curl_easy_setopt(e, CURLOPT_CAINFO, options.systemCaFile.c_str());
    }

    switch (request.method) {
      case HttpMethod::Get: curl_easy_setopt(e, CURLOPT_HTTPGET, 1L); break;
      case HttpMethod::Head: curl_easy_setopt(e, CURLOPT_NOBODY, 1L); break;
      case HttpMethod::Post:
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // No "Expect: 100-continue" round trip before larger bodies.
        t.headerList = curl_slist_append(t.headerList, "Expect:");
        break;
    }
    for (const auto& h : request.headers) {
      if (h.name.empty() || h.name.find_first_of(":\r\n") != std::string::npos ||
          h.value.find_first_of("\r\n") != std::string::npos)
        return "bad header name or value: " + h.name;
      // "Name;" is curl's way of sending a header with an empty value.
      const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
      t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    if (t.headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    return {};
  }
};

Result<std::shared_ptr<CurlHttpClient>> CurlHttpClient::Create(CurlHttpClientOptions options) {
  InitCurlOnce();
  auto impl = std::make_unique<Impl>();
  if (!options.extraCaFile.empty()) {
    std::string extra;
    if (!ReadWholeFile(options.extraCaFile, extra)) return Error{"cannot read the CA file " + options.extraCaFile};
    if (extra.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
      return Error{"no PEM certificate in the CA file " + options.extraCaFile};
    std::string store;
    // A machine without a system store still trusts the extra file.
    if (!options.systemCaFile.empty()) ReadWholeFile(options.systemCaFile, store);
    if (!store.empty() && store.back() != '\n') store.push_back('\n');
    store += extra;
    impl->caBlob = std::make_shared<const std::string>(std::move(store));
  }
  impl->options = std::move(options);
  impl->multi = curl_multi_init();
  if (!impl->multi) return Error{"cannot create the HTTP transfer set"};
  // Room to keep every host's connections alive between transfers (curl's default shrinks
  // with the number of transfers running).
  curl_multi_setopt(impl->multi, CURLMOPT_MAXCONNECTS, 64L);
  Impl* running = impl.get();
  impl->thread = std::thread([running] { running->Run(); });
  return std::shared_ptr<CurlHttpClient>(new CurlHttpClient(std::move(impl)));
}

CurlHttpClient::CurlHttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CurlHttpClient::~CurlHttpClient() = default;

std::shared_ptr<HttpOperation> CurlHttpClient::Send(HttpRequest request) {
  Impl& m = *impl_;
  auto op = std::make_shared<HttpOperation>(std::move(request));
  auto t = std::make_unique<Transfer>();
  t->op = op;
  if (std::string error = m.Configure(*t, op->Request()); !error.empty()) {
    op->Complete(Error{std::move(error)}, HttpOperation::Notify::No);
    return op;
  }
  // The thread takes it at once, and starts it when its host has a free connection.
  t->hostKey = HostKeyOf(op->Request().url);
  std::erase_if(m.sent, [](const std::shared_ptr<HttpOperation>& o) { return o->IsDone(); });
  m.sent.push_back(op);
  // A cancelled request wakes the thread, so that its connection is let go at once. The
  // operation may outlive the client: the hook only holds the client's handle weakly.
  op->SetCancelHook([weak = std::weak_ptr<Impl>(impl_)] {
    if (auto alive = weak.lock()) curl_multi_wakeup(alive->multi);
  });
  {
    std::lock_guard lock(m.mutex);
    m.incoming.push_back(std::move(t));
  }
  curl_multi_wakeup(m.multi);
  return op;
}

Result<HttpResponse> CurlHttpClient::SendBlocking(HttpRequest request) {
  const std::vector<double>& pauses = impl_->options.retryPausesSeconds;
  for (size_t retries = 0;; ++retries) {
    Transfer t;
    if (std::string error = impl_->Configure(t, request); !error.empty()) return Error{std::move(error)};
    t.retries = retries;
    const CURLcode code = curl_easy_perform(t.easy);
    if (!t.WorthRetrying(code, pauses)) return OutcomeOf(t, code);
    std::this_thread::sleep_for(Pause(pauses[retries]));
  }
}

void CurlHttpClient::Poll() {
  Impl& m = *impl_;
  assert(!m.polling && "Poll() from inside a completion callback");
  if (!m.anyFinished.load(std::memory_order_acquire)) return;
  m.polling = true;
  {
    std::lock_guard lock(m.mutex);
    m.delivering.swap(m.finished);
    m.anyFinished.store(false, std::memory_order_relaxed);
  }
  // Callbacks may send new requests (the batch is ours alone by now).
  for (auto& [op, outcome] : m.delivering) op->Complete(std::move(outcome));
  m.delivering.clear();
  m.polling = false;
  std::erase_if(m.sent, [](const std::shared_ptr<HttpOperation>& op) { return op->IsDone(); });
}

size_t CurlHttpClient::FinishedWaiting() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->finished.size();
}

size_t CurlHttpClient::InFlightCount() const {
  return static_cast<size_t>(
      std::count_if(impl_->sent.begin(), impl_->sent.end(), [](const auto& op) { return !op->IsDone(); }));
}

}  // namespace Terrace
