#include "platform/http/fetch_http_client.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

namespace Terrace {

// One transfer: the request's strings kept alive for the browser, and a way back to the
// client that outlives neither.
struct FetchHttpClient::Transfer {
  std::weak_ptr<FetchHttpClient> client;
  std::weak_ptr<HttpOperation> operation;
  std::string url;
  std::string body;
  std::vector<std::string> headerStrings;
  std::vector<const char*> headerPointers;
  emscripten_fetch_t* fetch = nullptr;
  int64_t maxBytes = 0;
  bool closing = false;  // closing a running fetch calls its error handler: ignored then

  static Transfer* Of(emscripten_fetch_t* fetch) { return static_cast<Transfer*>(fetch->userData); }

  void Close() {
    closing = true;
    if (fetch) emscripten_fetch_close(fetch);
    fetch = nullptr;
  }

  // The browser's part is over: hand the outcome to the client's queue and let go.
  void Finish(Result<HttpResponse> outcome) {
    auto owner = client.lock();
    Close();
    if (!owner) return;
    owner->finished_.push_back(Finished{operation, std::move(outcome)});
    auto& running = owner->running_;
    auto self = std::find_if(running.begin(), running.end(), [this](const auto& t) { return t.get() == this; });
    if (self != running.end()) running.erase(self);  // may end this object: nothing after
  }
};

namespace {

std::vector<HttpHeader> ParseHeaders(emscripten_fetch_t* fetch) {
  std::vector<HttpHeader> headers;
  const size_t length = emscripten_fetch_get_response_headers_length(fetch);
  std::string text(length + 1, '\0');
  emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
  text.resize(length);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    const size_t first = value.find_first_not_of(' ');
    headers.push_back({line.substr(0, colon), first == std::string::npos ? std::string() : value.substr(first)});
  }
  return headers;
}

void OnAnswer(emscripten_fetch_t* fetch) {
  auto* transfer = FetchHttpClient::Transfer::Of(fetch);
  if (transfer->closing) return;
  // The browser reports no answer (a refused connection, a time-out, a blocked origin)
  // as status 0, with its reason when it gives one.
  if (fetch->status == 0) {
    const std::string reason = fetch->statusText;
    transfer->Finish(Error{"could not reach " + transfer->url + (reason.empty() ? "" : ": " + reason)});
    return;
  }
  if (static_cast<int64_t>(fetch->numBytes) > transfer->maxBytes) {
    transfer->Finish(Error{"response too large"});
    return;
  }
  HttpResponse response;
  response.statusCode = fetch->status;
  response.headers = ParseHeaders(fetch);
  response.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
  response.finalUrl = transfer->url;
  transfer->Finish(std::move(response));
}

void OnProgress(emscripten_fetch_t* fetch) {
  auto* transfer = FetchHttpClient::Transfer::Of(fetch);
  if (transfer->closing) return;
  if (auto operation = transfer->operation.lock())
    operation->SetProgress(static_cast<int64_t>(fetch->dataOffset + fetch->numBytes),
                           fetch->totalBytes ? static_cast<int64_t>(fetch->totalBytes) : -1);
}

}  // namespace

FetchHttpClient::FetchHttpClient(FetchHttpClientOptions options) : options_(options) {}

FetchHttpClient::~FetchHttpClient() {
  // Transfers still running are closed; the browser calls nobody back for them.
  for (auto& transfer : running_) transfer->Close();
}

std::shared_ptr<HttpOperation> FetchHttpClient::Send(HttpRequest request) {
  auto operation = std::make_shared<HttpOperation>(request);
  auto transfer = std::make_shared<Transfer>();
  transfer->client = weak_from_this();
  transfer->operation = operation;
  transfer->url = request.url;
  transfer->body = std::move(request.body);
  transfer->maxBytes = options_.maxResponseBytes;
  for (const auto& header : request.headers) {
    transfer->headerStrings.push_back(header.name);
    transfer->headerStrings.push_back(header.value);
  }
  for (const auto& text : transfer->headerStrings) transfer->headerPointers.push_back(text.c_str());
  transfer->headerPointers.push_back(nullptr);

  emscripten_fetch_attr_t attributes;
  emscripten_fetch_attr_init(&attributes);
  const std::string_view method = HttpMethodName(request.method);
  std::memcpy(attributes.requestMethod, method.data(), std::min(method.size(), sizeof attributes.requestMethod - 1));
  attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attributes.userData = transfer.get();
  attributes.onsuccess = OnAnswer;
  // The browser's "error" is an answer outside 2xx as well as no answer at all.
  attributes.onerror = OnAnswer;
  attributes.onprogress = OnProgress;
  attributes.timeoutMSecs = request.timeoutSeconds > 0 ? static_cast<unsigned long>(request.timeoutSeconds * 1000) : 0;
  attributes.requestHeaders = transfer->headerPointers.data();
  if (request.method == HttpMethod::Post) {
    attributes.requestData = transfer->body.data();
    attributes.requestDataSize = transfer->body.size();
  }
  running_.push_back(transfer);
  transfer->fetch = emscripten_fetch(&attributes, transfer->url.c_str());
  return operation;
}

Result<HttpResponse> FetchHttpClient::SendBlocking(HttpRequest) {
  return Error{"a browser page cannot wait for a request"};
}

void FetchHttpClient::Poll() {
  // Completions may send more; those finish in a later Poll.
  const size_t count = finished_.size();
  for (size_t i = 0; i < count; ++i) {
    Finished done = std::move(finished_.front());
    finished_.pop_front();
    if (auto operation = done.operation.lock()) operation->Complete(std::move(done.outcome));
  }
  // Cancelled operations let their transfers go at once.
  for (size_t i = 0; i < running_.size();) {
    if (running_[i]->operation.expired() || running_[i]->operation.lock()->IsDone()) {
      running_[i]->Close();
      running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

size_t FetchHttpClient::InFlightCount() const { return running_.size() + finished_.size(); }

}  // namespace Terrace
