// A served content host as a content source: documents at the paths the features fetch
// by default, files by HTTP GET.
#include <map>

#include "apps/club/validator.h"
#include "host/preference_keys.h"
#include "platform/http/curl_http_client.h"

namespace Terrace::Club {

namespace {

class Host final : public ContentSource {
 public:
  Host(std::string base, std::shared_ptr<CurlHttpClient> client) : base_(std::move(base)), client_(std::move(client)) {}

  std::optional<std::string> Read(const std::string& path, std::string* why) override {
    auto cached = cache_.find(path);
    if (cached != cache_.end()) {
      if (!cached->second && why) *why = reasons_[path];
      return cached->second;
    }
    HttpRequest request = HttpRequest::Get(base_ + path);
    request.timeoutSeconds = 30;
    auto response = client_->SendBlocking(request);
    std::optional<std::string> body;
    std::string reason;
    if (!response) {
      reason = response.ErrorText();
    } else if (!response.Value().IsSuccess()) {
      reason = "HTTP " + std::to_string(response.Value().statusCode);
    } else {
      body = std::move(response.Value().body);
    }
    if (why) *why = reason;
    reasons_[path] = reason;
    // Bundles and videos are large and read once; keep only the small files.
    if (!body || body->size() < (1u << 20)) cache_[path] = body;
    return body;
  }

  std::vector<std::string> Documents() override {
    return {std::string(PrefKeys::kPenaltyConfigPath),
            std::string(PrefKeys::kVotingConfigPath),
            std::string(PrefKeys::kPortalConfigPath),
            std::string(PrefKeys::kLanguageDocumentPath),
            // The service's own seed (/service/voting_season.json) is never served: it
            // holds fans' data, so only a folder's copy of it is checked.
            "/ud/shared/trn/videos/gots.json",
            "/wvo/Unity/Marvela/MarvelaBrontavel/teams.txt",
            "/wvo/Unity/Marvela/Marvela123/teams.txt"};
  }

  std::vector<std::string> List(const std::string&) override { return {}; }  // a host has no listing

  std::optional<std::string> OwnPath(std::string_view address) const override {
    constexpr std::string_view kPlaceholder = "{{SERVICE_URL}}";
    if (address.starts_with(kPlaceholder)) return std::string(address.substr(kPlaceholder.size()));
    if (address.starts_with(base_)) return std::string(address.substr(base_.size()));
    return std::nullopt;
  }

  std::string VideoLocation(const std::string& path) const override { return base_ + path; }
  std::string Name() const override { return base_; }

 private:
  std::string base_;
  std::shared_ptr<CurlHttpClient> client_;
  std::map<std::string, std::optional<std::string>> cache_;
  std::map<std::string, std::string> reasons_;
};

}  // namespace

std::unique_ptr<ContentSource> HostSource(const std::string& url, std::string* error) {
  std::string base = url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (!base.starts_with("http://") && !base.starts_with("https://")) {
    if (error) *error = url + ": a content host's address starts with http:// or https://";
    return nullptr;
  }
  auto client = CurlHttpClient::Create();
  if (!client) {
    if (error) *error = client.ErrorText();
    return nullptr;
  }
  return std::make_unique<Host>(std::move(base), client.Value());
}

}  // namespace Terrace::Club
