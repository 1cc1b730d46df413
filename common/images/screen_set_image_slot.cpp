/*
 * Ties one raw image to its downloader: at start the slot finds the image, subscribes to finished
 * downloads and, when offline, shows an authored picture. An announcement carries only a URL, so
 * the slot compares it with imageURL and takes the texture from the shared table. Authored picture
 * and screen-set URL both follow the bucket, worked out afresh from the current screen size on
 * each call.
 */
#include "common/images/screen_set_image_slot.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"

namespace Terrace {

void ScreenSetImageSlot::Start() {
  rawImage = GetComponent<RawImage>();
  if (ImageDownloaderCore* downloader = Downloader())
    Keep(downloader->ImageDownloadingDone.Subscribe([this](const std::string& url) { OnImageDownloadingDone(url); }));
  if (offlineMode) SetOfflineAssets();
}

ScreenBucket ScreenSetImageSlot::CurrentBucket() const {
  const Screen& screen = player().screen();
  const float r = ScreenShape(screen.width, screen.height);
  if (logsShape_ == LogsScreenShape::Yes) Log::Info(fmt::format("{}", r));
  return BucketOfShape(r);
}

const std::shared_ptr<Texture>& ScreenSetImageSlot::AuthoredTexture(ScreenBucket bucket) const {
  switch (bucket) {
    case ScreenBucket::IphoneX: return iphonex;
    case ScreenBucket::Iphone6p7p: return iphone6p7p;
    case ScreenBucket::Iphone67: return iphone67;
    case ScreenBucket::Iphone5: return iphone5;
    case ScreenBucket::Iphone4: return iphone4;
    case ScreenBucket::Ipad: return ipad;
    case ScreenBucket::Android: return android;
  }
  return android;
}

void ScreenSetImageSlot::SetOfflineAssets() {
  const auto& texture = AuthoredTexture(CurrentBucket());
  if (RawImage* raw = rawImage.Get()) raw->texture = texture;
}

// On a 1536 x 2048 screen r is 0.75, so the suffix ".png" gives parentUrl + "ipad.png"; no
// separator is added between the parts.
std::string ScreenSetImageSlot::ScreenSetUrl(const std::string& parentUrl, const std::string& suffix) const {
  return parentUrl + std::string(BucketStem(CurrentBucket())) + suffix;
}

std::shared_ptr<Texture> ScreenSetImageSlot::Cached(const std::string& url) const {
  auto it = table_->find(url);
  return it == table_->end() ? nullptr : it->second;
}

void ScreenSetImageSlot::Show(std::shared_ptr<Texture> texture) {
  if (RawImage* raw = rawImage.Get()) raw->texture = std::move(texture);
}

void ScreenSetImageSlot::OnImageDownloadingDone(const std::string& url) {
  if (url != imageURL) return;
  // The downloader also announces an empty URL, which matches an empty imageURL but has no
  // texture; the picture on screen then stays.
  if (auto texture = Cached(url)) Show(std::move(texture));
}

}  // namespace Terrace
