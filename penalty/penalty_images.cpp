/*
 * Fetches the scene's pictures and puts them on the objects that asked for them. A slot stores its
 * URL, asks the downloader for it and later hears that URL in ImageDownloadingDone; it then takes
 * the texture from the shared table, as the event carries just the URL. Slots subscribe in Start,
 * so the downloader must exist by then, and unsubscribe when disabled. Counters held apart from
 * the downloader follow a request to its end.
 */
#include "penalty/penalty_images.h"

#include "common/images/slot_texture.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"

namespace Penalty {

using Terrace::Texture;

namespace {

// A URL that is not in the table gives null, on which the slots keep their present picture.
std::shared_ptr<Texture> Cached(const std::string& url) {
  auto it = ImageDownloader::SeverAssets().find(url);
  return it == ImageDownloader::SeverAssets().end() ? nullptr : it->second;
}

void Download(std::string url) {
  if (ImageDownloader* downloader = ImageDownloader::Instance()) downloader->GetTexture2DFromURL(std::move(url));
}

}  // namespace

// ImageDownloader

Terrace::Task ImageDownloader::DownloadTexture2D(std::string url) {
  // This local copy keeps the counters alive until the task ends, since the downloader may be gone
  // first.
  std::shared_ptr<Counts> counts = counts_;
  ++counts->inFlight;
  // Also when the task is dropped with its downloader.
  struct Settle {
    std::shared_ptr<Counts> counts;
    ~Settle() { --counts->inFlight; }
  } settle{counts};
  // RunDownload takes url by move, so the check afterwards needs its own copy; an empty URL is not
  // counted as a failure.
  const std::string wanted = url;
  co_await RunDownload(std::move(url));
  if (!wanted.empty() && !Find(wanted)) ++counts->failures;
}

// ServerLoadImage

void ServerLoadImage::Start() {
  if (ImageDownloader* downloader = ImageDownloader::Instance())
    downloadDone_ = downloader->ImageDownloadingDone.Subscribe([this](const std::string& url) { OnImageDownloadingDone(url); });
}

void ServerLoadImage::OnDisable() { downloadDone_.Cancel(); }

void ServerLoadImage::SetAssetUrl(std::string url) {
  // Stored before the request, so an announcement made while Download is still running already
  // matches.
  imageURL = url;
  Download(std::move(url));
}

void ServerLoadImage::SetAssetUrl3D(std::string url, std::string materialTextureName) {
  is3D = true;
  textureName = std::move(materialTextureName);
  imageURL = url;
  Download(std::move(url));
}

void ServerLoadImage::OnImageDownloadingDone(const std::string& url) {
  // The event is shared by the slots, so another slot's picture stops here.
  if (url != imageURL) return;
  auto texture = Cached(url);
  if (!texture) return;
  if (is3D) {
    Terrace::SetMeshTexture(gameObject(), textureName, std::move(texture));
  } else if (auto* raw = GetComponent<Terrace::RawImage>()) {
    raw->texture = std::move(texture);
  } else if (auto* image = GetComponent<Terrace::Image>()) {
    image->sprite = Terrace::WholeTextureSprite(std::move(texture));
  }
}

// ServerLoadButton

void ServerLoadButton::Start() {
  if (ImageDownloader* downloader = ImageDownloader::Instance())
    downloadDone_ = downloader->ImageDownloadingDone.Subscribe([this](const std::string& url) { OnImageDownloadingDone(url); });
}

void ServerLoadButton::OnDisable() { downloadDone_.Cancel(); }

void ServerLoadButton::SetButtonAssetsURL(const AnimatedButton& animatedButton) {
  buttonNormalURL = animatedButton.normal;
  buttonTapURL = animatedButton.tap;
  Download(buttonNormalURL);
  Download(buttonTapURL);
}

void ServerLoadButton::OnImageDownloadingDone(const std::string& url) {
  auto* button = GetComponent<Terrace::Button>();
  if (!button) return;
  if (url == buttonNormalURL) {
    auto texture = Cached(url);
    if (!texture) return;
    auto sprite = Terrace::WholeTextureSprite(std::move(texture));
    // The button's image is its target graphic when that is an image, else the one here.
    auto* image = dynamic_cast<Terrace::Image*>(button->targetGraphic.Get());
    if (!image) image = GetComponent<Terrace::Image>();
    if (image) image->sprite = sprite;
    button->spriteState.disabledSprite = sprite;
  }
  // Not an else: when normal and tap share one URL, a single announcement has to fill both sets of
  // sprites.
  if (url == buttonTapURL) {
    auto texture = Cached(url);
    if (!texture) return;
    auto sprite = Terrace::WholeTextureSprite(std::move(texture));
    button->spriteState.highlightedSprite = sprite;
    button->spriteState.pressedSprite = sprite;
    button->spriteState.selectedSprite = sprite;
  }
}

}  // namespace Penalty
