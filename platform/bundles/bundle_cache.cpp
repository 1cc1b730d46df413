#include "platform/bundles/bundle_cache.h"

#include <filesystem>
#include <system_error>

#include "engine/core/player.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/digests.h"
#include "platform/http/http_client.h"
#include "platform/settings.h"

namespace Terrace {

namespace fs = std::filesystem;

BundleCache::BundleCache(std::string folder) : folder_(std::move(folder)) { ready_ = EnsureFolder(folder_).Ok(); }

std::string BundleCache::FolderOf(std::string_view url) const {
  // One folder per URL, named by its digest so that any URL makes a plain name.
  return folder_ + "/" + Sha256Hex(url).substr(0, 32);
}

std::string BundleCache::PathOf(std::string_view url, Hash128 version) const {
  return FolderOf(url) + "/" + version.ToString();
}

bool BundleCache::IsVersionCached(std::string_view url, Hash128 version) const {
  // With an error code, a path that cannot be examined counts as not cached instead of throwing.
  std::error_code ec;
  return fs::is_regular_file(PathOf(url, version), ec);
}

bool BundleCache::Clear() {
  std::error_code ec;
  // This removes the folder itself as well, so it is made again before the cache reports ready.
  fs::remove_all(folder_, ec);
  ready_ = EnsureFolder(folder_).Ok();
  return !ec && ready_;
}

namespace {
// The bounds the settings give (TERRACE_MAX_PICTURE_PIXELS, TERRACE_MAX_BUNDLE_PICTURE_BYTES).
AssetBundleLimits LimitsOf(Player& player) {
  AssetBundleLimits limits;
  if (const Settings* settings = player.services().Find<Settings>()) {
    if (settings->maxPicturePixels) limits.maxPicturePixels = *settings->maxPicturePixels;
    if (settings->maxBundlePictureBytes) limits.maxPictureBytes = *settings->maxBundlePictureBytes;
  }
  return limits;
}
}  // namespace

std::shared_ptr<BundleDownload> BundleCache::Download(Player& player, const std::string& url, Hash128 version) {
  auto download = std::make_shared<BundleDownload>();
  const AssetBundleLimits limits = LimitsOf(player);
  const std::string path = PathOf(url, version);

  if (IsVersionCached(url, version)) {
    auto bytes = std::make_shared<Result<std::shared_ptr<AssetBundle>>>(Error{"pending"});
    RunInBackground(
        player,
        [path, bytes, limits] {
          auto file = ReadWholeFile(path);
          *bytes = file ? AssetBundle::Open(std::move(file).Value(), limits)
                        : Result<std::shared_ptr<AssetBundle>>(Error{file.ErrorText()});
        },
        [download, bytes] {
          download->fromCache = true;
          if (*bytes) download->bundle = bytes->Value();
          else download->error = bytes->ErrorText();
          download->Finish();
        });
    return download;
  }

  auto* http = player.services().Find<HttpClient>();
  if (!http) {
    download->error = "no HTTP client";
    RunInBackground(player, [] {}, [download] { download->Finish(); });
    return download;
  }
  ++networkDownloads_;
  auto op = http->Send(HttpRequest::Get(url));
  const std::string urlFolder = FolderOf(url);
  op->OnDone([&player, download, path, urlFolder, limits](HttpOperation& done) {
    if (done.Failed()) {
      download->error = done.FailureText();
      download->Finish();
      return;
    }
    auto body = std::make_shared<std::string>(done.Response()->body);
    auto opened = std::make_shared<Result<std::shared_ptr<AssetBundle>>>(Error{"pending"});
    RunInBackground(
        player,
        [body, opened, path, urlFolder, limits] {
          *opened = AssetBundle::Open(*body, limits);
          if (!*opened) return;  // a damaged download is not kept
          std::error_code ec;
          fs::remove_all(urlFolder, ec);  // the older versions of this bundle
          if (EnsureFolder(urlFolder)) (void)WriteFileAtomically(path, *body);
        },
        [download, opened] {
          if (*opened) download->bundle = opened->Value();
          else download->error = opened->ErrorText();
          download->Finish();
        });
  });
  return download;
}

}  // namespace Terrace
