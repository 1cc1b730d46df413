// The AR portal's pictures (backgrounds, hotspot images, the 360 picture): its image
// downloader (device store guarded by the configuration's crc, failed requests logged
// and dropped) and its image slot, which shows a URL on the raw image of its object or,
// when is3D, in a texture property of the object's mesh material. The downloader's
// first instance is Instance; SeverAssets() lives with the scene.
#pragma once

#include <string>

#include "common/images/image_downloader_core.h"
#include "common/documents/multiple_screen_assets.h"
#include "common/images/screen_set_image_slot.h"
#include "engine/core/single_instance.h"

namespace ARPortalSubmodule {

using Terrace::MultipleScreenAssets;

class ImageDownloader final : public Terrace::ImageDownloaderCore, public Terrace::SingleInstance<ImageDownloader> {
 public:
  static constexpr Terrace::DownloaderTraits kTraits{
      .deviceStore = true,
      .errorCheck = true,
      .waitsOneFrame = false,
      .logsSteps = true,
      .checksWhenCached = false,
      .tableReset = Terrace::TableReset::AtStart,
      .initialTotalImages = 0,
  };
  // URL -> texture; emptied when a downloader starts.
  static Terrace::TextureTable& SeverAssets() { return Terrace::PlayerLocal<struct SeverAssetsKey, Terrace::TextureTable>(); }

  ImageDownloader() : ImageDownloaderCore(kTraits, SeverAssets()) {}

  // Starts GetTexture2DFromURL(url) on this downloader.
  void DownloadTexture2DFromURL(std::string url) { StartCoroutine(GetTexture2DFromURL(std::move(url))); }
  Terrace::Task GetTexture2DFromURL(std::string url) { return RunDownload(std::move(url)); }
  // Hooked to the portal configuration's ready event with its global useCache and crc.
  void OnConfigReady(bool useCache, const std::string& crc) { CheckDeviceCache(useCache, crc); }
};

class ServerLoadImage final : public Terrace::ScreenSetImageSlot {
 public:
  std::string format;        // file extension of screen sets, without the dot
  bool is3D = false;
  std::string textureName;   // material texture property when is3D, e.g. "_MainTex"

  ServerLoadImage() : ScreenSetImageSlot(ImageDownloader::SeverAssets(), Terrace::LogsScreenShape::No) {}

  // Stores the URL and starts its download.
  void SetImageURL(std::string url);
  void SetAssetUrl(std::string url) { SetImageURL(std::move(url)); }
  // (The name is the portal's own, kept as it is.)
  void SetAsserUrl3D(std::string url, std::string materialTextureName);
  // parentUrl + the bucket's stem + "." + format.
  void SetAssetUrl(const MultipleScreenAssets& assets);

 protected:
  Terrace::ImageDownloaderCore* Downloader() const override { return ImageDownloader::Instance(); }
  void Show(std::shared_ptr<Terrace::Texture> texture) override;
};

}  // namespace ARPortalSubmodule
