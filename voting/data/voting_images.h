// Match voting's pictures (headshots, banners): its image downloader, whose task runs on
// the asking component, waits a frame and keeps whatever a request yields (no device
// store, no error check), and its image slot that picks one file of a screen set. The
// downloader's first instance is Instance; UltimateHeadshotLookup() lives with the scene.
#pragma once

#include <string>

#include "common/images/image_downloader_core.h"
#include "common/documents/multiple_screen_assets.h"
#include "common/images/screen_set_image_slot.h"
#include "engine/core/single_instance.h"

namespace MotmSubmodule {

using Terrace::MultipleScreenAssets;

class ImageDownloader final : public Terrace::ImageDownloaderCore, public Terrace::SingleInstance<ImageDownloader> {
 public:
  static constexpr Terrace::DownloaderTraits kTraits{
      .deviceStore = false,
      .errorCheck = false,
      .waitsOneFrame = true,
      .logsSteps = false,
      .checksWhenCached = true,
      .tableReset = Terrace::TableReset::AtStart,
      // Until the voting configuration's motm.totalNumberOfImages replaces it.
      .initialTotalImages = 6,
  };
  // URL -> texture; emptied when a downloader starts.
  static Terrace::TextureTable& UltimateHeadshotLookup() { return Terrace::PlayerLocal<struct UltimateHeadshotLookupKey, Terrace::TextureTable>(); }

  ImageDownloader() : ImageDownloaderCore(kTraits, UltimateHeadshotLookup()) {}

  // The download task; the caller starts it on its own component:
  //   StartCoroutine(ImageDownloader::Instance()->GetTexture2DFromURL(url));
  Terrace::Task GetTexture2DFromURL(std::string url) { return RunDownload(std::move(url)); }
};

// One picture on the raw image of this object: the authored one of the screen's bucket
// while offline, then imageURL's texture once downloaded.
class ServerLoadImage final : public Terrace::ScreenSetImageSlot {
 public:
  ServerLoadImage() : ScreenSetImageSlot(ImageDownloader::UltimateHeadshotLookup(), Terrace::LogsScreenShape::Yes) {}

  // Stores the URL and shows its texture at once if the table has it (no download).
  void SetImageURL(std::string url);
  // parentUrl + the bucket's stem + ".png": stored, shown at once if cached, then
  // downloaded by a task on this slot.
  void SetAssetUrl(const MultipleScreenAssets& assets);

 protected:
  Terrace::ImageDownloaderCore* Downloader() const override { return ImageDownloader::Instance(); }
};

}  // namespace MotmSubmodule
