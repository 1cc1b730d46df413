#include "common/images/image_downloader_core.h"

#include <span>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/image_codec.h"
#include "platform/http/http_client.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"

namespace Terrace {

namespace {

std::span<const uint8_t> BytesOf(const std::string& body) {
  return {reinterpret_cast<const uint8_t*>(body.data()), body.size()};
}

std::string StoredName(std::string_view url) {
  std::string name(kStoredImagePrefix);
  name += url;
  return name;
}

// The largest picture the settings allow (TERRACE_MAX_PICTURE_PIXELS), else the decoder's.
ImageDecodeLimits LimitsOf(Player& player) {
  ImageDecodeLimits limits;
  if (const Settings* settings = player.services().Find<Settings>(); settings && settings->maxPicturePixels)
    limits.maxPixels = *settings->maxPicturePixels;
  return limits;
}

// The picture an answered request carries, or why there is none.
Result<std::shared_ptr<Texture>> PictureOf(const HttpOperation& op, const ImageDecodeLimits& limits) {
  if (op.Failed()) return Error{op.FailureText()};
  return DecodeImage(BytesOf(op.Response()->body), limits);
}

// Whatever a request yields when nobody checks: the body's picture if it has one.
std::shared_ptr<Texture> AnyPictureOf(const HttpOperation& op, const ImageDecodeLimits& limits) {
  if (const HttpResponse* response = op.Response()) {
    auto decoded = DecodeImage(BytesOf(response->body), limits);
    if (decoded) return std::move(decoded).Value();
  }
  return ImageDownloaderCore::MissingPicture();
}

}  // namespace

ImageDownloaderCore::ImageDownloaderCore(const DownloaderTraits& traits, TextureTable& table)
    : TotalImages(traits.initialTotalImages), traits_(traits), table_(&table) {}

std::shared_ptr<Texture> ImageDownloaderCore::Find(std::string_view url) const {
  auto it = table_->find(url);
  return it == table_->end() ? nullptr : it->second;
}

std::shared_ptr<Texture> ImageDownloaderCore::MissingPicture() {
  auto texture = std::make_shared<Texture>(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      texture->SetPixel(x, y, ((x / 2 + y / 2) % 2 == 0) ? Color32{160, 160, 160, 255} : Color32{255, 255, 255, 255});
  texture->wrapMode = WrapMode::Clamp;
  return texture;
}

void ImageDownloaderCore::Awake() {
  if (traits_.tableReset == TableReset::AtCreation) *table_ = TextureTable{};
}

void ImageDownloaderCore::Start() {
  if (traits_.tableReset == TableReset::AtStart) *table_ = TextureTable{};
}

SaveFileStore* ImageDownloaderCore::Store() const { return player().services().Find<SaveFileStore>(); }

Task ImageDownloaderCore::RunDownload(std::string url) {
  // The voting copy runs this on the asking slot: stop if the downloader is gone.
  const std::weak_ptr<const void> alive = LifetimeToken();
  if (traits_.waitsOneFrame) {
    co_await NextFrame{};
    if (alive.expired()) co_return;
  }
  if (url.empty()) {
    co_await NextFrame{};
    if (alive.expired()) co_return;
  }

  const bool cached = table_->contains(url);
  if (traits_.logsSteps) Log::Info(url + (cached ? " True" : " False"));
  if (cached || url.empty()) {
    ImageDownloadingDone.Raise(url);
    if (traits_.checksWhenCached) CheckCompletion();
    co_return;
  }

  if (traits_.deviceStore && LoadFromDevice(url)) {
    CheckCompletion();
    co_return;
  }

  if (traits_.logsSteps) Log::Info(url);
  HttpClient* http = player().services().Find<HttpClient>();
  std::shared_ptr<HttpOperation> request;
  if (http) {
    request = http->Send(HttpRequest::Get(url));
    co_await request;
    if (alive.expired()) co_return;
  }

  std::shared_ptr<Texture> texture;
  if (traits_.errorCheck) {
    auto picture = request ? PictureOf(*request, LimitsOf(player())) : Result<std::shared_ptr<Texture>>(Error{"no HTTP client"});
    if (!picture) {
      Log::Info(picture.ErrorText() + " - " + url);
      co_return;
    }
    texture = std::move(picture).Value();
  } else {
    texture = request ? AnyPictureOf(*request, LimitsOf(player())) : MissingPicture();
  }
  if (traits_.logsSteps) Log::Info("Downloading Image " + url);
  texture->wrapMode = WrapMode::Clamp;

  if (table_->contains(url)) {
    // Another task fetched it meanwhile: it stored and counted it.
    ImageDownloadingDone.Raise(url);
  } else {
    table_->emplace(url, texture);
    ImageDownloadingDone.Raise(url);
    if (traits_.deviceStore) SaveToDevice(url, *texture);
    ++ImageDownloaded;
  }
  CheckCompletion();
}

bool ImageDownloaderCore::LoadFromDevice(const std::string& url) {
  SaveFileStore* store = Store();
  const std::string name = StoredName(url);
  if (!store || !store->Exists(name)) return false;
  auto bytes = store->ReadBytes(name);
  auto decoded = bytes ? DecodeImage(bytes.Value(), LimitsOf(player())) : Result<std::shared_ptr<Texture>>(Error{bytes.ErrorText()});
  if (!decoded) {
    // A damaged file is dropped so the picture is fetched again.
    Log::Warning("Stored image unreadable: " + decoded.ErrorText() + " - " + url);
    (void)store->DeleteFile(name);
    return false;
  }
  auto texture = std::move(decoded).Value();
  texture->wrapMode = WrapMode::Clamp;
  table_->insert_or_assign(url, std::move(texture));
  ImageDownloadingDone.Raise(url);
  ++ImageDownloaded;
  Log::Info("Image loaded from device store " + url);
  return true;
}

void ImageDownloaderCore::SaveToDevice(const std::string& url, const Texture& texture) {
  SaveFileStore* store = Store();
  if (!store) return;
  const std::string name = StoredName(url);
  if (store->Exists(name)) (void)store->DeleteFile(name);
  auto png = EncodePng(texture);
  Status written = png ? store->WriteBytes(name, png.Value()) : Status(Error{png.ErrorText()});
  if (!written) Log::Warning("Could not store image: " + written.ErrorText() + " - " + url);
}

void ImageDownloaderCore::CheckCompletion() {
  if (ImageDownloaded >= TotalImages && !isDownloadImageTiggred) {
    isDownloadImageTiggred = true;
    AllImagesDownloaded.Raise();
    Log::Info("Downloaded All Images");
  }
}

void CheckStoredPictures(SaveFileStore& store, bool useCache, std::string_view crc) {
  if (useCache) {
    if (!store.Exists(kCacheTokenFile)) {
      (void)store.WriteString(kCacheTokenFile, crc);
      Log::Info("Creating CRC for cache");
    } else if (store.ReadString(kCacheTokenFile).ValueOr(std::string{}) != crc) {
      (void)store.WriteString(kCacheTokenFile, crc);
      if (store.DirectoryExists(kStoredImageFolder)) (void)store.DeleteDirectory(kStoredImageFolder);
      Log::Info("Update Cache");
    }
  } else if (store.DirectoryExists(kStoredImageFolder)) {
    (void)store.DeleteDirectory(kStoredImageFolder);
  }
}

void ImageDownloaderCore::CheckDeviceCache(bool useCache, std::string_view crc) {
  if (SaveFileStore* store = Store()) CheckStoredPictures(*store, useCache, crc);
}

}  // namespace Terrace
