/*
 * Points an image slot at a URL and shows its texture on a mesh or on the base slot's image.
 */
#include "portal/portal_images.h"

#include "common/images/slot_texture.h"

namespace ARPortalSubmodule {

void ServerLoadImage::SetImageURL(std::string url) {
  // Copied, because the next line moves from url.
  imageURL = url;
  if (ImageDownloader* downloader = ImageDownloader::Instance()) downloader->DownloadTexture2DFromURL(std::move(url));
}

void ServerLoadImage::SetAsserUrl3D(std::string url, std::string materialTextureName) {
  // Set before the download starts, so Show already chooses the mesh when the texture arrives.
  is3D = true;
  textureName = std::move(materialTextureName);
  SetImageURL(std::move(url));
}

void ServerLoadImage::SetAssetUrl(const MultipleScreenAssets& assets) {
  SetImageURL(ScreenSetUrl(assets.parentUrl, "." + assets.format));
}

void ServerLoadImage::Show(std::shared_ptr<Terrace::Texture> texture) {
  if (is3D)
    Terrace::SetMeshTexture(gameObject(), textureName, std::move(texture));
  else
    ScreenSetImageSlot::Show(std::move(texture));
}

}  // namespace ARPortalSubmodule
