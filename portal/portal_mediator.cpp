/*
 * Drives the portal tour from the document request to the shared photo. Start requests the
 * document; once it is parsed and published, OnDocumentReady hands its URLs to the image slots and
 * videos, and the downloader's AllImagesDownloaded closes the loading screen. Until then
 * loadingDone_ is false, and Retry and CheckLoading may ask for the document again. Screen events
 * and clicks then lead through plane tracking and portal placement to a capture, which leaves its
 * picture in screenshotTex for the preview, gallery and share sheet. Pictures are encoded in the
 * background, so those callbacks test a lifetime token before using the mediator.
 */
#include "portal/portal_mediator.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/camera.h"
#include "engine/render/picture_encoding.h"
#include "engine/render/render_service.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "engine/video/video_player.h"
#include "host/host_handoff.h"
#include "host/native_analytics.h"
#include "host/preference_keys.h"
#include "platform/browser.h"
#include "platform/http/http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "platform/share_sheet.h"
#include "portal/hotspots.h"
#include "portal/portal_config.h"
#include "portal/portal_controller.h"
#include "portal/portal_images.h"
#include "portal/portal_screens.h"
#include "portal/portal_texts.h"

namespace ARPortalSubmodule {

using Terrace::Log::Info;

namespace {

// Screens are held weakly, so raising the event on one that is already gone does nothing. The same
// rule holds for the helpers below, which lets callers skip their own null checks.
template <class Screen>
void Show(const Terrace::Weak<Screen>& screen) {
  if (Screen* s = screen.Get()) s->ShowScreen.Raise();
}
template <class Screen>
void Hide(const Terrace::Weak<Screen>& screen) {
  if (Screen* s = screen.Get()) s->HideScreen.Raise();
}
void SetActive(const PortalMediator::Object& object, bool active) {
  if (Terrace::GameObject* o = object.Get()) o->SetActive(active);
}
// An image slot is a component, so its whole object is switched, picture and all.
void SetActive(const PortalMediator::ImageSlot& slot, bool active) {
  if (ServerLoadImage* s = slot.Get()) s->gameObject().SetActive(active);
}
void SetUrl(const PortalMediator::ImageSlot& slot, const std::string& url) {
  if (ServerLoadImage* s = slot.Get()) s->SetImageURL(url);
}
// Without a browser service the click has no effect; a refused URL is only logged.
void Open(Terrace::Player& player, const std::string& url) {
  auto* browser = player.services().Find<Terrace::BrowserService>();
  if (!browser) return;
  if (auto opened = browser->OpenURL(url); !opened) Info(opened.ErrorText());
}

}  // namespace

// Prepares the session key that Back later closes, the document's address, the event subscriptions
// and the render target the photo is drawn into.
void PortalMediator::Start() {
  if (auto* analytics = NativeAnalytics::Instance())
    analytics->SESSION_KEY = analytics->PageStart(analytics->AR_FEATURE_NAME, "");
  const auto* prefs = player().services().Find<Terrace::PreferenceStore>();
  configURL = prefs ? Terrace::PrefKeys::unity_config.Read(*prefs) : std::string();
  // The address stored in the preferences wins. Only when it is empty is one built from the
  // settings' content host followed by the fixed portal path.
  if (configURL.empty()) {
    const auto* settings = player().services().Find<Terrace::Settings>();
    configURL = (settings ? settings->contentHost : std::string()) + std::string(Terrace::PrefKeys::kPortalConfigPath);
  }
  OnGetConfig();
  if (Config* config = parts.config.Get()) configReady_ = config->ConfigReady.Subscribe([this] { OnDocumentReady(); });
  if (ImageDownloader* downloader = parts.images.Get())
    allImages_ = downloader->AllImagesDownloaded.Subscribe([this] { OnAllImagesDownloaded(); });
  auto* store = player().services().Find<Terrace::SaveFileStore>();
  // Only a file-backed store has a root folder. With another kind of store, or none, the cast
  // gives nullptr and the path starts at the current folder.
  auto* files = dynamic_cast<Terrace::FileSaveFileStore*>(store);
  screenShotPath = (files ? files->RootFolder() : std::string(".")) + "/" + ScreenshotName;
  const auto& screen = player().screen();
  // The target takes the screen's size as it is at this moment, and the preview's fitter gets the
  // same ratio, so the photo is not stretched: 1080 by 1920 gives 0.5625.
  dynamicRTex = std::make_shared<Terrace::RenderTarget>(screen.width, screen.height);
  if (auto* cam = shareTexCam.Get()) cam->targetTexture = dynamicRTex;
  if (auto* preview = screenshotImage.Get())
    if (auto* fitter = preview->GetComponent<Terrace::AspectRatioFitter>())
      fitter->aspectRatio = static_cast<float>(screen.width) / static_cast<float>(screen.height);
}

// Starts a request for the document. It is called from Start, Retry and CheckLoading, so it has to
// tolerate being called while an answer is still awaited.
void PortalMediator::OnGetConfig() {
  auto* http = player().services().Find<Terrace::HttpClient>();
  Info("Getting Config");
  if (!http) {
    Info("WWW Error: no HTTP client");
    ShowProblem(LoadProblem::NoConnection);
    return;
  }
  if (fetching_) return;  // one request at a time
  // Set before the coroutine starts and cleared by GetConfig once the answer is in, so a timer
  // firing in between cannot send a second request.
  fetching_ = true;
  StartCoroutine(GetConfig(http->Send(Terrace::HttpRequest::Get(configURL))));
}

// The shared pointer is taken by value, so the coroutine keeps the operation alive while it is
// suspended.
Terrace::Task PortalMediator::GetConfig(std::shared_ptr<Terrace::HttpOperation> request) {
  co_await request;
  // Cleared before the outcome is examined. If it were cleared only on success, one failed request
  // would block all later retries.
  fetching_ = false;
  if (request->Failed()) {
    Info("WWW Error: " + request->FailureText());
    // An answer that is not the document is the club's problem, not the fan's connection.
    ShowProblem(request->Answered() ? LoadProblem::NotAvailable : LoadProblem::NoConnection);
    co_return;
  }
  const std::string body = request->Response()->body;
  Info("WWW Ok!: " + body);
  OnConfigReceived(body);
}

// Without a preference store the key's own fallback is used, so there is always a locale to choose
// texts by.
std::string PortalMediator::Locale() const {
  const auto* prefs = player().services().Find<Terrace::PreferenceStore>();
  return prefs ? Terrace::PrefKeys::feature_locale.Read(*prefs)
               : std::string(Terrace::PrefKeys::feature_locale.fallback);
}

void PortalMediator::ShowProblem(LoadProblem problem) {
  if (loadingDone_) return;  // the tour is up; a late refresh changes nothing
  const PortalTexts& texts = TextsFor(Locale());
  Info(problem == LoadProblem::NoConnection ? "[PortalMediator] no connection" : "[PortalMediator] tour not available");
  if (LoadingScreen* loading = loadingScreen.Get())
    loading->ShowProblem(std::string(problem == LoadProblem::NoConnection ? texts.noConnection : texts.notAvailable));
  // While the content host does not answer, it is asked again every few seconds; a broken
  // tour is asked again when the fan says so.
  CancelInvoke(&PortalMediator::Retry);
  // The pending retry was cancelled just above, so repeated failures leave one timer rather than
  // several. No connection is asked again after 3 seconds; for NotAvailable no timer is set.
  if (problem == LoadProblem::NoConnection) Invoke(&PortalMediator::Retry, 3);
}

void PortalMediator::Retry() {
  // When this is called directly rather than by the timer, the timed retry may still be pending;
  // cancelling it avoids asking twice.
  CancelInvoke(&PortalMediator::Retry);
  if (loadingDone_) return;
  // The message stays up until the document is in: no flicker while it is asked again.
  OnGetConfig();
}

// Watches for stalled downloads while loading. The check ends itself once loading is done or the
// downloader is gone.
void PortalMediator::CheckLoading() {
  const ImageDownloader* downloader = parts.images.Get();
  if (loadingDone_ || !downloader) {
    CancelInvoke(&PortalMediator::CheckLoading);
    return;
  }
  const LoadingScreen* loading = loadingScreen.Get();
  // An unchanged count since the last check means no picture arrived in between, so the document
  // is asked for again. With counts of 4 at one check and 4 at the next, the second one asks; with
  // 4 and then 6 it does not. While a problem is shown this stays quiet, because ShowProblem and
  // Retry handle that case.
  if (downloader->ImageDownloaded == imagesAtLastCheck_ && !(loading && loading->ShowsProblem())) OnGetConfig();
  imagesAtLastCheck_ = downloader->ImageDownloaded;
}

// Turns the answer into the published document. Text that does not parse returns before Publish,
// so a document published earlier stays in place.
void PortalMediator::OnConfigReceived(const std::string& message) {
  auto model = Config::Parse(message);
  if (!model) {
    Info("Model is null");
    ShowProblem(LoadProblem::NotAvailable);
    return;
  }
  if (LoadingScreen* loading = loadingScreen.Get()) loading->HideProblem();
  Config* config = parts.config.Get();
  if (!config) return;
  // The cache policy runs before any reader asks for a picture.
  config->Publish(std::move(*model), [images = parts.images](const ConfigModel& document) {
    if (auto* downloader = images.Get())
      downloader->OnConfigReady(document.global.useCache, document.global.crc);
  });
}

// Can run more than once, since a stalled load fetches the document again. Its steps therefore
// replace earlier timers, URLs and subscription handles instead of assuming a first run.
void PortalMediator::OnDocumentReady() {
  const ConfigModel* document = parts.Document();
  if (!document) return;
  const auto& p = document->portal;
  if (!loadingDone_) {
    // No real count equals -1, so the first check after 5 seconds only records the count. The
    // earliest repeat request from this timer comes at the second check, after 10 seconds.
    imagesAtLastCheck_ = -1;
    CancelInvoke(&PortalMediator::CheckLoading);
    InvokeRepeating(&PortalMediator::CheckLoading, 5, 5);
  }
  // The total is set before the slots below get their URLs, because setting a URL starts its
  // download and the downloader's total begins at 0.
  if (ImageDownloader* downloader = parts.images.Get()) downloader->TotalImages = p.totalNumberOfImages;
  SetActive(headerSponsor, p.sponsor.isActive);
  SetActive(shareScreenSponsor, p.sponsor.isActive);
  SetUrl(headerSponsor, p.sponsor.url);
  SetUrl(shareScreenSponsor, p.sponsor.url);
  SetUrl(headline, p.headline);
  if (auto* video = hintScreenVideo.Get()) video->url = p.hintScreenVideo;
  SetUrl(generateButton, p.generate);
  SetUrl(captureButton, p.capture);
  SetUrl(walkThroughText, p.walkThroughText);
  if (auto* video = portalFire.Get()) video->url = p.portalAnim;
  if (ServerLoadImage* door = portalDoor.Get()) door->SetAsserUrl3D(p.portalDoorTex, "_MainTex");
  if (auto* onboarding = onboardingScreen.Get()) {
    // Leaving the onboarding starts the search for a plane and plays the hint video over it;
    // PlaneFound below ends the hint and offers the generate button.
    next_ = onboarding->Next.Subscribe([this] {
      if (auto* controller = parts.controller.Get()) controller->StartPlaneTracking();
      if (auto* video = hintScreenVideo.Get()) {
        video->gameObject().SetActive(true);
        video->Play();
      }
    });
  }
  if (auto* controller = parts.controller.Get()) {
    planeFound_ = controller->PlaneFound.Subscribe([this] {
      if (auto* video = hintScreenVideo.Get()) video->gameObject().SetActive(false);
      Show(generatePortal);
    });
  }
  if (auto* hotspots = parts.hotspots.Get())
    hotspotClicked_ = hotspots->HotspotClicked.Subscribe([](const hotspotComponent&) {});
}

// From here on loadingDone_ stops ShowProblem, Retry and CheckLoading from acting, so a late
// failure cannot bring a message up over the running tour.
void PortalMediator::OnAllImagesDownloaded() {
  loadingDone_ = true;
  CancelInvoke(&PortalMediator::CheckLoading);
  CancelInvoke(&PortalMediator::Retry);
  Hide(loadingScreen);
  // The photo's crest and banner, once the screens' pictures are in.
  if (const Config* config = parts.config.Get(); config && config->ConfigModel)
    if (ImageDownloader* downloader = parts.images.Get())
      for (const std::string* url : {&config->Model().portal.share.crest, &config->Model().portal.share.banner})
        if (!url->empty()) downloader->DownloadTexture2DFromURL(*url);
  if (auto* onboarding = onboardingScreen.Get()) onboarding->HideSplash();
}

// Swaps the generate button for the capture controls and places the portal. Tracking is stopped
// before the portal is placed.
void PortalMediator::OnClickGeneratePortal() {
  auto* controller = parts.controller.Get();
  if (controller) controller->IsGeneratePortal = true;
  Hide(generatePortal);
  Show(captureSection);
  SetActive(walkThroughText, true);
  SetActive(bookATour, false);
  if (controller) {
    controller->StopPlaneTracking();
    controller->PlacePlanelessPortal();
  }
  const ConfigModel* document = parts.Document();
  // Sky video and background sound start together, and only when the document says the sky is a
  // video.
  if (document && document->portal.isSkydomeVideo) {
    if (Skydome* sky = parts.skydome.Get()) sky->PlaySkydomeVideo.Raise();
    if (auto* audio = bgAudio.Get()) audio->Play();
  }
}

// TakeSnapshot waits for the end of the frame, so the two switches below take effect before the
// picture is drawn.
void PortalMediator::OnClickCapture() {
  StartCoroutine(TakeSnapshot());
  SetActive(walkThroughText, false);
  const ConfigModel* document = parts.Document();
  SetActive(bookATour, document && document->portal.bookATour.isActive);
}

// Draws the photo, brands it, stores it and opens the share screen. The share screen opens even
// when no picture could be read; screenshotTex is then null and saving or sharing skips its work.
Terrace::Task PortalMediator::TakeSnapshot() {
  co_await Terrace::EndOfFrame{};
  if (dynamicRTex) screenshotTex = toTexture2D(*dynamicRTex);
  if (screenshotTex) {
    // Branding comes before encoding and the preview, so the file, the preview and the later save
    // and share all carry the banner and crest.
    Brand(*screenshotTex);
    // Encoded on a worker; the file is there once it comes back.
    const std::weak_ptr<const void> alive = LifetimeToken();
    // The callback may run after this component is destroyed. It holds only a raw this, so the
    // token must be tested before any member is touched, including player().
    Terrace::EncodeInBackground(player(), *screenshotTex, Terrace::PictureFormat::Png,
                                [this, alive](Terrace::EncodedPicture& png) {
                                  if (alive.expired()) return;
                                  auto* store = player().services().Find<Terrace::SaveFileStore>();
                                  if (!png || !store) return;
                                  if (auto written = store->WriteBytes(ScreenshotName, png.Value()); !written)
                                    Info(written.ErrorText());
                                });
    if (Terrace::GameObject* preview = screenshotImage.Get()) {
      // The preview shows the texture itself and need not wait for the file to be written.
      if (auto* raw = preview->GetComponent<Terrace::RawImage>()) raw->texture = screenshotTex;
      preview->SetActive(true);
    }
  }
  Show(shareScreen);
  Hide(captureSection);
}

// Renders both cameras into dynamicRTex and reads rTex back. The two must be the same target, as
// they are in TakeSnapshot's call; another target would not contain what was just drawn.
std::shared_ptr<Terrace::Texture> PortalMediator::toTexture2D(const Terrace::RenderTarget& rTex) {
  auto* rendering = player().services().Find<Terrace::RenderService>();
  Terrace::Camera* camera = shareTexCam.Get();
  if (!rendering || !camera) return nullptr;
  // The camera picture behind the AR content first (the desktop's room), then the view.
  if (Terrace::GameObject* background = player().Find("ArBackgroundCamera")) {
    if (auto* bg = background->GetComponent<Terrace::Camera>()) {
      auto own = bg->targetTexture;
      // The background camera is only borrowed: its own target is put back after this one render,
      // so its normal drawing goes on as before.
      bg->targetTexture = dynamicRTex;
      rendering->renderer().RenderCamera(player(), *bg);
      bg->targetTexture = own;
    }
  }
  rendering->renderer().RenderCamera(player(), *camera);
  auto texture = std::make_shared<Terrace::Texture>(0, 0);  // sized by the read-back
  if (auto read = rendering->renderer().ReadPixels(&rTex, *texture); !read) {
    Info(read.ErrorText());
    return nullptr;
  }
  // 24-bit RGB: no transparency in a photo.
  auto& pixels = texture->MutablePixels();
  // Pixels are four bytes each with alpha last, so the loop touches bytes 3, 7, 11 and so on.
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  // The bytes were changed directly, so the texture has to be told.
  texture->MarkChanged();
  return texture;
}

void PortalMediator::SaveScreenShot() {
  const ConfigModel* document = parts.Document();
  if (auto* text = mediaSavedText.Get()) text->text = document ? document->portal.mediaSavedText : "";
  auto* sheet = player().services().Find<Terrace::ShareSheet>();
  if (sheet && screenshotTex) {
    const std::weak_ptr<const void> alive = LifetimeToken();
    // The picture is encoded afresh from screenshotTex, not read from the stored file. The screens
    // switch back at once while this is still running.
    Terrace::EncodeInBackground(player(), *screenshotTex, Terrace::PictureFormat::Png,
                                [this, alive](Terrace::EncodedPicture& png) {
                                  // The share sheet is looked up again here, and only if the
                                  // mediator still lives, instead of keeping the pointer from the
                                  // click.
                                  auto* still = alive.expired() ? nullptr : player().services().Find<Terrace::ShareSheet>();
                                  if (!png || !still) return;
                                  if (auto saved = still->SaveToGallery(png.Value(), ScreenshotName); !saved)
                                    Info(saved.ErrorText());
                                });
  }
  Hide(shareScreen);
  Show(captureSection);
}

void PortalMediator::ShareScreenShot() {
  auto* store = player().services().Find<Terrace::SaveFileStore>();
  auto* sheet = player().services().Find<Terrace::ShareSheet>();
  // Sharing needs the stored file to exist as well as the texture, although the bytes sent are
  // encoded from the texture. TakeSnapshot writes that file when its own encoding comes back.
  if (store && store->Exists(ScreenshotName) && screenshotTex && sheet) {
    const std::weak_ptr<const void> alive = LifetimeToken();
    // The share text is worked out at the click and owned by the callback, so it does not depend
    // on the document or locale at the time the encoding ends.
    Terrace::EncodeInBackground(player(), *screenshotTex, Terrace::PictureFormat::Png,
                                [this, alive, text = ShareText()](Terrace::EncodedPicture& png) {
                                  auto* still = alive.expired() ? nullptr : player().services().Find<Terrace::ShareSheet>();
                                  if (!png || !still) return;
                                  if (auto shared = still->SharePicture(png.Value(), ScreenshotName, text); !shared)
                                    Info(shared.ErrorText());
                                });
  } else {
    Info("Error sharing .Try again later");
  }
  Hide(shareScreen);
  Show(captureSection);
}

namespace {

// Bilinear sample of a picture at (u, v) in 0..1 (v from the top), straight RGBA 0..1.
Terrace::Vector4 Sample(const Terrace::Texture& t, float u, float v) {
  // The half pixel moves from edges to pixel centres, and the clamp keeps the borders inside the
  // picture. With a width of 4, u = 0.5 gives x = 1.5, an even mix of columns 1 and 2; u = 1 gives
  // 3.5, clamped to column 3.
  const float x = std::clamp(u * static_cast<float>(t.Width()) - 0.5f, 0.0f, static_cast<float>(t.Width() - 1));
  const float y = std::clamp(v * static_cast<float>(t.Height()) - 0.5f, 0.0f, static_cast<float>(t.Height() - 1));
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  // On the last column or row the neighbour would lie outside, so the pixel is paired with itself.
  const int x1 = std::min(x0 + 1, t.Width() - 1), y1 = std::min(y0 + 1, t.Height() - 1);
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto at = [&](int px, int py) {
    const Terrace::Color32 c = t.GetPixel(px, py);
    return Terrace::Vector4(c.r, c.g, c.b, c.a) / 255.0f;
  };
  return glm::mix(glm::mix(at(x0, y0), at(x1, y0), fx), glm::mix(at(x0, y1), at(x1, y1), fx), fy);
}

// Lays `picture` over the photo in the rectangle (left, top, width, height), in photo pixels.
void Overlay(Terrace::Texture& photo, const Terrace::Texture& picture, int left, int top, int width, int height) {
  // Rejects empty sizes first, as the width and height are divisors below and Sample needs at
  // least one pixel.
  if (width <= 0 || height <= 0 || picture.Width() <= 0 || picture.Height() <= 0) return;
  // The loops cover only the part of the rectangle inside the photo, while u and v are still
  // measured from its true corner. A rectangle that hangs over an edge is cut off there, not
  // squeezed.
  for (int y = std::max(0, top); y < std::min(photo.Height(), top + height); ++y) {
    for (int x = std::max(0, left); x < std::min(photo.Width(), left + width); ++x) {
      const Terrace::Vector4 p = Sample(picture, (static_cast<float>(x - left) + 0.5f) / static_cast<float>(width),
                                        (static_cast<float>(y - top) + 0.5f) / static_cast<float>(height));
      const Terrace::Color32 under = photo.GetPixel(x, y);
      const Terrace::Vector4 u(under.r / 255.0f, under.g / 255.0f, under.b / 255.0f, 1.0f);
      // The overlay's alpha is the mixing weight: white with alpha 51 has weight 0.2, so over
      // black it gives 51 in each channel. The photo underneath counts as opaque and the result is
      // written opaque.
      const Terrace::Vector4 mixed = glm::mix(u, p, p.a);
      photo.SetPixel(x, y, {static_cast<uint8_t>(std::lround(mixed.r * 255)), static_cast<uint8_t>(std::lround(mixed.g * 255)),
                            static_cast<uint8_t>(std::lround(mixed.b * 255)), 255});
    }
  }
}

}  // namespace

// Draws the club's banner and crest into the photo's own pixels. Each is optional: one with no URL
// or no readable picture is left out, and without a document or downloader the photo stays as it
// was.
void PortalMediator::Brand(Terrace::Texture& photo) const {
  const Config* config = parts.config.Get();
  const ImageDownloader* downloader = parts.images.Get();
  if (!config || !config->ConfigModel || !downloader) return;
  const auto& share = config->Model().portal.share;
  // As drawn on the screens: their pixels may live only in the renderer by now.
  const auto banner = share.banner.empty() ? nullptr : Terrace::ReadablePicture(player(), downloader->Find(share.banner));
  const auto crest = share.crest.empty() ? nullptr : Terrace::ReadablePicture(player(), downloader->Find(share.crest));
  const int w = photo.Width(), h = photo.Height();
  // The banner across the foot, as wide as the photo; the crest on its left, standing
  // on its top edge.
  int bannerHeight = 0;
  if (banner && banner->Width() > 0) {
    // The height follows from the banner's proportions at full photo width. In a photo 1080 by
    // 1920, a banner of 540 by 100 becomes 200 high and starts at row 1720.
    bannerHeight = static_cast<int>(std::lround(static_cast<float>(w) * static_cast<float>(banner->Height()) /
                                                static_cast<float>(banner->Width())));
    Overlay(photo, *banner, 0, h - bannerHeight, w, bannerHeight);
  }
  if (crest) {
    // Standing on the banner's left, clear of its text.
    const int size = std::min(w, h) / 6;
    // Two thirds of the crest rise above the banner's top and the rest overlaps it, so it must be
    // drawn after the banner. In the same photo the size is 180, the left edge 45 and the top 1920
    // - 200 - 120 = 1600, so it ends at row 1780.
    Overlay(photo, *crest, w / 24, h - bannerHeight - size * 2 / 3, size, size);
  }
  photo.MarkChanged();
}

// The document's text goes first; if it is empty or there is no document, the built-in text for
// the current locale is used.
std::string PortalMediator::ShareText() const {
  const Config* config = parts.config.Get();
  if (config && config->ConfigModel && !config->Model().portal.share.text.empty())
    return config->Model().portal.share.text;
  return std::string(TextsFor(Locale()).share);
}

// Leaves the preview by switching screens alone; the picture stays in screenshotTex until the next
// capture replaces it. The back key uses this path too.
void PortalMediator::DeleteScreenShot() {
  Hide(shareScreen);
  Show(captureSection);
}

void PortalMediator::OnClickBookATour() {
  const ConfigModel* document = parts.Document();
  // A tour button without a link does nothing.
  if (!document || document->portal.bookATour.cta.empty()) return;
  Open(player(), document->portal.bookATour.cta);
}

void PortalMediator::OnClickSponsor() {
  if (const ConfigModel* document = parts.Document()) Open(player(), document->portal.sponsor.cta);
}

void PortalMediator::Back() {
  // Closes the page under the key that Start stored, and does so before quitting.
  if (auto* analytics = NativeAnalytics::Instance()) analytics->PageEnd(analytics->SESSION_KEY);
  player().Quit();
}

// Steps back one layer at a time: the photo preview first, then an open hotspot panel, and only
// then out of the portal. If a hotspot is marked active but its panel or view cannot be found, the
// key falls through to Back so that it still has an effect.
void PortalMediator::OnBackKey() {
  if (GameScreen* preview = shareScreen.Get(); preview && preview->Shown()) {
    DeleteScreenShot();
    return;
  }
  if (HotspotController* hotspots = parts.hotspots.Get(); hotspots && hotspots->isHotspotActive) {
    if (Terrace::GameObject* panel = hotspots->activeHotspotComponent.Get())
      if (auto* view = panel->GetComponent<HotspotView>()) {
        view->OnClickClose();
        return;
      }
  }
  Back();
}

void PortalMediator::exitUnity() {
  Info("Calling Exit Unity");
  const auto* prefs = player().services().Find<Terrace::PreferenceStore>();
  // The activity to return to comes from the preferences, or from the key's fallback when there is
  // no store, so the hand-off gets a value either way.
  const std::string activity =
      prefs ? Terrace::PrefKeys::unity_dispatcher_activity.Read(*prefs)
            : std::string(Terrace::PrefKeys::unity_dispatcher_activity.fallback);
  Terrace::HostHandOff(player(), activity);
}

}  // namespace ARPortalSubmodule
