// The base of the voting and portal image slots: a raw image on the same object, eight
// authored pictures (one per screen-shape bucket) shown while offline, and one URL whose
// downloaded texture replaces them when its downloader announces it. The feature's slot
// (voting/data/voting_images.h, portal/portal_images.h) says how a URL is fetched and where a texture goes.
#pragma once

#include <memory>
#include <string>

#include "common/images/image_downloader_core.h"
#include "common/images/screen_shape.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/texture.h"
#include "engine/ui/raw_image.h"

namespace Terrace {

// Whether a slot writes the screen shape r to the log each time it picks a bucket.
enum class LogsScreenShape { No, Yes };

class ScreenSetImageSlot : public Component {
 public:
  Weak<RawImage> rawImage;  // the raw image on this object, found at start
  // Authored pictures per bucket; ipadretina is never chosen.
  std::shared_ptr<Texture> android;
  std::shared_ptr<Texture> ipad;
  std::shared_ptr<Texture> ipadretina;
  std::shared_ptr<Texture> iphone4;
  std::shared_ptr<Texture> iphone5;
  std::shared_ptr<Texture> iphone6p7p;
  std::shared_ptr<Texture> iphone67;
  std::shared_ptr<Texture> iphonex;
  std::string imageURL;
  bool offlineMode = true;  // at start, show the authored picture of this screen's bucket

  const std::string& ImageURL() const { return imageURL; }
  // Shows the authored picture of the screen's bucket in rawImage.
  void SetOfflineAssets();
  // The bucket of the player's screen (logged as r where the feature does so).
  ScreenBucket CurrentBucket() const;
  const std::shared_ptr<Texture>& AuthoredTexture(ScreenBucket bucket) const;

  // Applies imageURL's texture when `url` is it and the table has it.
  void OnImageDownloadingDone(const std::string& url);

 protected:
  ScreenSetImageSlot(TextureTable& table, LogsScreenShape logsShape) : table_(&table), logsShape_(logsShape) {}

  // The feature's downloader (its Instance), or nullptr.
  virtual ImageDownloaderCore* Downloader() const = 0;
  // Puts a texture of imageURL on screen; the raw image by default.
  virtual void Show(std::shared_ptr<Texture> texture);
  std::shared_ptr<Texture> Cached(const std::string& url) const;
  // parentUrl + the bucket's stem + suffix.
  std::string ScreenSetUrl(const std::string& parentUrl, const std::string& suffix) const;

  void Start() override;

 private:
  TextureTable* table_;
  LogsScreenShape logsShape_;
};

}  // namespace Terrace
