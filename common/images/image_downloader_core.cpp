/*
 * Resolves image URLs into a texture table the owner supplies, looking first in the table, then in
 * files kept on the device, then over HTTP. RunDownload is the coroutine that walks this path.
 * LoadFromDevice and Fetch give overlapping requests for a URL the same PendingPicture, whose
 * waiting count shows which request resumes last. Decoding runs in the background, and its
 * callback sets a texture or a failure before Finish wakes the waiters. Continuations that use
 * members test a weak lifetime token first, since the downloader may be gone by then.
 */
#include "common/images/image_downloader_core.h"

#include <tuple>

#include <span>
#include <utility>

#include "engine/core/async_operation.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/image_codec.h"
#include "platform/http/http_client.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"

namespace Terrace {

namespace {

using Decoded = Result<std::shared_ptr<Texture>>;

// The span borrows the string's storage, so the decode lambdas capture the shared pointer to keep
// the bytes alive.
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

}  // namespace

ImageDownloaderCore::ImageDownloaderCore(const DownloaderTraits& traits, TextureTable& table)
    : TotalImages(traits.initialTotalImages), traits_(traits), table_(&table) {}

// Finishes what is still pending with no texture, because the callbacks return early once the
// token has expired and would leave the waiters suspended.
ImageDownloaderCore::~ImageDownloaderCore() {
  for (PendingTable* pendingTable : {&loading_, &fetching_}) {
    for (auto& [url, pending] : *pendingTable) {
      // Only entries of fetching_ carry a request; a stored file being decoded has none.
      if (pending->request) pending->request->Cancel();
      pending->request.reset();
      pending->failure = "cancelled";
      pending->Finish();
    }
  }
}

std::shared_ptr<Texture> ImageDownloaderCore::Find(std::string_view url) const {
  auto it = table_->find(url);
  return it == table_->end() ? nullptr : it->second;
}

std::shared_ptr<Texture> ImageDownloaderCore::MissingPicture() {
  auto texture = std::make_shared<Texture>(8, 8);
  // Halving the coordinates gives squares of 2 x 2 pixels: (0,0) sums to 0 and is grey, (2,0) sums
  // to 1 and is white, (2,2) sums to 2 and is grey again.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      texture->SetPixel(x, y, ((x / 2 + y / 2) % 2 == 0) ? Color32{160, 160, 160, 255} : Color32{255, 255, 255, 255});
  texture->wrapMode = WrapMode::Clamp;
  return texture;
}

void ImageDownloaderCore::Awake() {
  // Assigning through the pointer empties the owner's table in place, for everyone who shares it;
  // textures held elsewhere survive through their shared pointers.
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
  // An empty URL is resolved like a table hit: listeners are told, but ImageDownloaded does not
  // move.
  if (cached || url.empty()) {
    ImageDownloadingDone.Raise(url);
    if (traits_.checksWhenCached) CheckCompletion();
    co_return;
  }

  // A decode already in loading_ is joined without asking the store whether the file exists.
  if (SaveFileStore* store = traits_.deviceStore ? Store() : nullptr;
      store && (loading_.contains(url) || store->Exists(StoredName(url)))) {
    std::shared_ptr<PendingPicture> stored = LoadFromDevice(url);
    ++stored->waiting;
    co_await stored;
    // The count lives in the shared object, so it is lowered before the token test. With two
    // requests waiting, the first to resume leaves 1 and stores the picture; the second leaves 0
    // and runs the completion check, after both have been heard.
    const bool last = --stored->waiting == 0;
    if (alive.expired()) co_return;
    if (stored->texture) {
      if (table_->contains(url)) {
        // Another request for it got there first and counted it.
        ImageDownloadingDone.Raise(url);
        if (traits_.checksWhenCached || last) CheckCompletion();
        co_return;
      }
      stored->texture->wrapMode = WrapMode::Clamp;
      // The table is filled before the event, so a listener can find the texture there;
      // ImageDownloaded still has its old value while listeners run.
      table_->emplace(url, stored->texture);
      ImageDownloadingDone.Raise(url);
      ++ImageDownloaded;
      Log::Info("Image loaded from device store " + url);
      if (last) CheckCompletion();
      co_return;
    }
    // Every waiter on a failed file goes on to Fetch, but only the first one warns and deletes it.
    if (!stored->reported) {
      // A damaged file is dropped so the picture is fetched again.
      stored->reported = true;
      Log::Warning("Stored image unreadable: " + stored->failure + " - " + url);
      if (SaveFileStore* still = Store()) (void)still->DeleteFile(StoredName(url));
    }
  }

  if (traits_.logsSteps) Log::Info(url);
  std::shared_ptr<PendingPicture> fetched = Fetch(url);
  ++fetched->waiting;
  co_await fetched;
  const bool lastToHear = --fetched->waiting == 0;
  if (alive.expired()) co_return;

  std::shared_ptr<Texture> texture = fetched->texture;
  if (!texture) {
    // A failure ends here without raising ImageDownloadingDone or moving the count.
    if (traits_.errorCheck) {
      Log::Info(fetched->failure + " - " + url);
      co_return;
    }
    // Without the error check whatever the request yields is kept.
    texture = MissingPicture();
  }
  if (traits_.logsSteps) Log::Info("Downloading Image " + url);
  texture->wrapMode = WrapMode::Clamp;

  if (table_->contains(url)) {
    // Another request for it stored and counted it.
    ImageDownloadingDone.Raise(url);
  } else {
    table_->emplace(url, texture);
    ImageDownloadingDone.Raise(url);
    // Tests fetched->texture, not the local texture, so the MissingPicture substitute is never
    // written to the device.
    if (traits_.deviceStore && fetched->texture && fetched->bytes) SaveToDevice(url, *fetched->bytes);
    ++ImageDownloaded;
  }
  if (lastToHear || traits_.checksWhenCached) CheckCompletion();
}

std::shared_ptr<PendingPicture> ImageDownloaderCore::LoadFromDevice(const std::string& url) {
  if (auto it = loading_.find(url); it != loading_.end()) return it->second;
  auto pending = std::make_shared<PendingPicture>();
  loading_.emplace(url, pending);
  SaveFileStore* store = Store();
  auto bytes = store ? store->ReadBytes(StoredName(url)) : Result<std::vector<uint8_t>>(Error{"no save-file store"});
  // A failed read returns an already finished entry, so the caller goes straight on to the
  // network.
  if (!bytes) {
    pending->failure = bytes.ErrorText();
    loading_.erase(url);
    pending->Finish();
    return pending;
  }
  pending->bytes = std::make_shared<const std::string>(bytes.Value().begin(), bytes.Value().end());
  DecodeInBackground(pending, loading_, url);
  return pending;
}

std::shared_ptr<PendingPicture> ImageDownloaderCore::Fetch(const std::string& url) {
  if (auto it = fetching_.find(url); it != fetching_.end()) return it->second;
  auto pending = std::make_shared<PendingPicture>();
  HttpClient* http = player().services().Find<HttpClient>();
  if (!http) {
    pending->failure = "no HTTP client";
    // Not entered in fetching_, so a later request looks for a client again.
    pending->Finish();
    return pending;
  }
  fetching_.emplace(url, pending);
  pending->request = http->Send(HttpRequest::Get(url));
  const std::weak_ptr<const void> alive = LifetimeToken();
  pending->request->OnDone([this, alive, pending, url](HttpOperation& op) {
    if (alive.expired()) return;
    pending->request.reset();
    const HttpResponse* response = op.Response();
    // With the error check an answer outside 2xx is a failure; without it its body counts.
    if (!response || (traits_.errorCheck && op.Failed())) {
      pending->failure = op.FailureText();
      fetching_.erase(url);
      pending->Finish();
      return;
    }
    pending->bytes = std::make_shared<const std::string>(response->body);
    // The entry stays in fetching_ during the decode, so requests arriving then still share it.
    DecodeInBackground(pending, fetching_, url);
  });
  return pending;
}

void ImageDownloaderCore::DecodeInBackground(std::shared_ptr<PendingPicture> pending, PendingTable& table,
                                             std::string url) {
  ImageDecodeLimits limits = LimitsOf(player());
  // Read before the work is queued, so a later ShowAtMost does not affect this decode.
  if (auto fit = fits_.find(url); fit != fits_.end()) std::tie(limits.fitWidth, limits.fitHeight) = fit->second;
  const std::weak_ptr<const void> alive = LifetimeToken();
  std::shared_ptr<const std::string> bytes = pending->bytes;
  player().background().Run<Decoded>(
      [bytes, limits] { return DecodeImage(BytesOf(*bytes), limits); },
      [alive, pending, &table, url](Decoded& decoded) {
        if (alive.expired()) return;  // finished as cancelled when the downloader went
        if (decoded) {
          pending->texture = std::move(decoded).Value();
          // Drawn, and read again only through the renderer (ReadablePicture).
          pending->texture->cpuCopy = CpuCopy::ReleaseAfterUpload;
        } else
          pending->failure = decoded.ErrorText();
        // Erases only its own entry, and before Finish, so a request made by a woken waiter starts
        // afresh instead of joining a finished one.
        if (auto it = table.find(url); it != table.end() && it->second == pending) table.erase(it);
        pending->Finish();
      },
      // What the frame that takes it back has to upload.
      [](const Decoded& decoded) -> uint64_t {
        // The cost is the pixel count, widened before multiplying to avoid int overflow: 1024 x
        // 512 gives 524288. A failure costs 1.
        return decoded ? static_cast<uint64_t>(decoded.Value()->Width()) * static_cast<uint64_t>(decoded.Value()->Height())
                       : 1;
      });
}

// Uses neither the pending tables nor the ShowAtMost sizes. The callback holds only the pending
// picture, so it needs no lifetime token.
std::shared_ptr<PendingPicture> ImageDownloaderCore::Decode(std::string bytes) {
  auto pending = std::make_shared<PendingPicture>();
  pending->bytes = std::make_shared<const std::string>(std::move(bytes));
  const ImageDecodeLimits limits = LimitsOf(player());
  player().background().Run<Decoded>(
      [bytes = pending->bytes, limits] { return DecodeImage(BytesOf(*bytes), limits); },
      [pending](Decoded& decoded) {
        if (decoded)
          pending->texture = std::move(decoded).Value();
        else
          pending->failure = decoded.ErrorText();
        pending->Finish();
      },
      [](const Decoded& decoded) -> uint64_t {
        return decoded ? static_cast<uint64_t>(decoded.Value()->Width()) * static_cast<uint64_t>(decoded.Value()->Height())
                       : 1;
      });
  return pending;
}

void ImageDownloaderCore::SaveToDevice(const std::string& url, const std::string& bytes) {
  SaveFileStore* store = Store();
  if (!store) return;
  // Off the frame loop: the store answers for it at once and writes it on its own thread.
  store->WriteBytesSoon(StoredName(url), BytesOf(bytes));
}

void ImageDownloaderCore::CheckCompletion() {
  if (!traits_.reportsCompletion) return;
  if (ImageDownloaded >= TotalImages && !isDownloadImageTiggred) {
    // Set before raising, so a listener that leads back here cannot raise the event twice. A
    // TotalImages of 0 is met at the first check.
    isDownloadImageTiggred = true;
    AllImagesDownloaded.Raise();
    Log::Info("Downloaded All Images");
  }
}

// With no token file, only the token is written and the folder is left alone. With "a1" stored and
// "a2" passed, the token is replaced and the folder deleted. A token that cannot be read compares
// as empty.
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
