// The penalty game's pictures: its image downloader (device store guarded by the
// configuration's crc, failed requests logged and dropped), the image slot that shows
// one URL on a raw image, an image or a mesh material, and the button slot that skins a
// button's normal and tap sprites. Components in the penalty scene; the downloader's
// first instance is Instance and SeverAssets() holds the textures for the scene's life.
#pragma once

#include <memory>
#include <string>

#include "common/documents/json.h"
#include "common/images/image_downloader_core.h"
#include "engine/core/event.h"
#include "engine/core/single_instance.h"

namespace Penalty {

class ImageDownloader final : public Terrace::ImageDownloaderCore, public Terrace::SingleInstance<ImageDownloader> {
 public:
  static constexpr Terrace::DownloaderTraits kTraits{
      .deviceStore = true,
      .errorCheck = true,
      .waitsOneFrame = false,
      .logsSteps = true,
      .checksWhenCached = false,
      .tableReset = Terrace::TableReset::AtCreation,
      .initialTotalImages = 0,
  };
  // URL -> texture; emptied when a downloader is created.
  static Terrace::TextureTable& SeverAssets() { return Terrace::PlayerLocal<struct SeverAssetsKey, Terrace::TextureTable>(); }

  ImageDownloader() : ImageDownloaderCore(kTraits, SeverAssets()) {}

  // Starts DownloadTexture2D(url) on this downloader.
  void GetTexture2DFromURL(std::string url) { StartCoroutine(DownloadTexture2D(std::move(url))); }
  Terrace::Task DownloadTexture2D(std::string url);
  // Downloads started here and not yet resolved, and those that ended without a picture
  // (a URL given but nothing in the table): the loading screen tells a stalled start.
  int InFlight() const { return counts_->inFlight; }
  int Failures() const { return counts_->failures; }
  // Hooked to the penalty configuration's ready event with its global useCache and crc.
  void OnConfigReady(bool useCache, const std::string& crc) { CheckDeviceCache(useCache, crc); }

 private:
  struct Counts {
    int inFlight = 0, failures = 0;
  };
  // Shared with the download tasks, which may end after the downloader.
  std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

// One picture by URL: into the mesh material's textureName when is3D, else onto the
// raw image on this object, else as a sprite on its image.
class ServerLoadImage final : public Terrace::Component {
 public:
  bool is3D = false;
  std::string textureName;  // material texture property, e.g. "_MainTex"
  std::string imageURL;

  const std::string& ImageURL() const { return imageURL; }
  // Stores the URL only (no download).
  void SetImageURL(std::string url) { imageURL = std::move(url); }
  // Stores the URL and starts its download.
  void SetAssetUrl(std::string url);
  void SetAssetUrl3D(std::string url, std::string materialTextureName);

  void OnImageDownloadingDone(const std::string& url);

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  Terrace::Subscription downloadDone_;
};

// The normal and tap pictures of a button in the penalty configuration.
struct AnimatedButton {
  std::string normal;
  std::string tap;
};
TERRACE_JSON_RECORD(AnimatedButton, normal, tap)

// Skins the Button on this object: normal -> its image and disabled sprite; tap -> its
// highlighted, pressed and selected sprites.
class ServerLoadButton final : public Terrace::Component {
 public:
  std::string buttonNormalURL;
  std::string buttonTapURL;

  // Stores both URLs and starts the two downloads, normal first.
  void SetButtonAssetsURL(const AnimatedButton& animatedButton);
  void OnImageDownloadingDone(const std::string& url);

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  Terrace::Subscription downloadDone_;
};

}  // namespace Penalty
