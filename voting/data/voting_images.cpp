/*
 * Points an image slot at a URL, showing a cached texture before any download task starts.
 */
#include "voting/data/voting_images.h"

namespace MotmSubmodule {

void ServerLoadImage::SetImageURL(std::string url) {
  imageURL = std::move(url);
  if (auto texture = Cached(imageURL)) Show(std::move(texture));
}

void ServerLoadImage::SetAssetUrl(const MultipleScreenAssets& assets) {
  std::string url = ScreenSetUrl(assets.parentUrl, ".png");
  // Passed as a copy, because the download below still needs url.
  SetImageURL(url);
  if (ImageDownloader* downloader = ImageDownloader::Instance()) StartCoroutine(downloader->GetTexture2DFromURL(std::move(url)));
}

}  // namespace MotmSubmodule
