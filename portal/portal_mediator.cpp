#include "portal/portal_mediator.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/camera.h"
#include "engine/render/image_codec.h"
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
void SetActive(const PortalMediator::ImageSlot& slot, bool active) {
  if (ServerLoadImage* s = slot.Get()) s->gameObject().SetActive(active);
}
void SetUrl(const PortalMediator::ImageSlot& slot, const std::string& url) {
  if (ServerLoadImage* s = slot.Get()) s->SetImageURL(url);
}
void Open(Terrace::Player& player, const std::string& url) {
  auto* browser = player.services().Find<Terrace::BrowserService>();
  if (!browser) return;
  if (auto opened = browser->OpenURL(url); !opened) Info(opened.ErrorText());
}

}  // namespace

void PortalMediator::Start() {
  if (auto* analytics = NativeAnalytics::Instance())
    analytics->SESSION_KEY = analytics->PageStart(analytics->AR_FEATURE_NAME, "");
  const auto* prefs = player().services().Find<Terrace::PreferenceStore>();
  configURL = prefs ? Terrace::PrefKeys::unity_config.Read(*prefs) : std::string();
  if (configURL.empty()) {
    const auto* settings = player().services().Find<Terrace::Settings>();
    configURL = (settings ? settings->contentHost : std::string()) + std::string(Terrace::PrefKeys::kPortalConfigPath);
  }
  OnGetConfig();
  if (Config* config = Config::Instance()) configReady_ = config->ConfigReady.Subscribe([this] { OnDocumentReady(); });
  if (ImageDownloader* downloader = ImageDownloader::Instance())
    allImages_ = downloader->AllImagesDownloaded.Subscribe([this] { OnAllImagesDownloaded(); });
  auto* store = player().services().Find<Terrace::SaveFileStore>();
  auto* files = dynamic_cast<Terrace::FileSaveFileStore*>(store);
  screenShotPath = (files ? files->RootFolder() : std::string(".")) + "/" + ScreenshotName;
  const auto& screen = player().screen();
  dynamicRTex = std::make_shared<Terrace::RenderTarget>(screen.width, screen.height);
  if (auto* cam = shareTexCam.Get()) cam->targetTexture = dynamicRTex;
  if (auto* preview = screenshotImage.Get())
    if (auto* fitter = preview->GetComponent<Terrace::AspectRatioFitter>())
      fitter->aspectRatio = static_cast<float>(screen.width) / static_cast<float>(screen.height);
}

void PortalMediator::OnGetConfig() {
  auto* http = player().services().Find<Terrace::HttpClient>();
  Info("Getting Config");
  if (!http) {
    Info("WWW Error: no HTTP client");
    ShowProblem(LoadProblem::NoConnection);
    return;
  }
  if (fetching_) return;  // one request at a time
  fetching_ = true;
  StartCoroutine(GetConfig(http->Send(Terrace::HttpRequest::Get(configURL))));
}

Terrace::Task PortalMediator::GetConfig(std::shared_ptr<Terrace::HttpOperation> request) {
  co_await request;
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
  if (problem == LoadProblem::NoConnection) Invoke(&PortalMediator::Retry, 3);
}

void PortalMediator::Retry() {
  CancelInvoke(&PortalMediator::Retry);
  if (loadingDone_) return;
  if (LoadingScreen* loading = loadingScreen.Get()) loading->HideProblem();
  OnGetConfig();
}

void PortalMediator::CheckLoading() {
  const ImageDownloader* downloader = ImageDownloader::Instance();
  if (loadingDone_ || !downloader) {
    CancelInvoke(&PortalMediator::CheckLoading);
    return;
  }
  const LoadingScreen* loading = loadingScreen.Get();
  if (downloader->ImageDownloaded == imagesAtLastCheck_ && !(loading && loading->ShowsProblem())) OnGetConfig();
  imagesAtLastCheck_ = downloader->ImageDownloaded;
}

void PortalMediator::OnConfigReceived(const std::string& message) {
  auto model = Config::Parse(message);
  if (!model) {
    Info("Model is null");
    ShowProblem(LoadProblem::NotAvailable);
    return;
  }
  if (LoadingScreen* loading = loadingScreen.Get()) loading->HideProblem();
  Config* config = Config::Instance();
  if (!config) return;
  // The cache policy runs before any reader asks for a picture.
  config->Publish(std::move(*model), [](const ConfigModel& document) {
    if (auto* downloader = ImageDownloader::Instance())
      downloader->OnConfigReady(document.global.useCache, document.global.crc);
  });
}

void PortalMediator::OnDocumentReady() {
  const auto& p = Config::Instance()->Model().portal;
  if (!loadingDone_) {
    imagesAtLastCheck_ = -1;
    CancelInvoke(&PortalMediator::CheckLoading);
    InvokeRepeating(&PortalMediator::CheckLoading, 5, 5);
  }
  if (ImageDownloader* downloader = ImageDownloader::Instance()) downloader->TotalImages = p.totalNumberOfImages;
  SetActive(headerSponsor, p.sponsor.isActive);
  SetActive(shareScreenSponsor, p.sponsor.isActive);
  SetUrl(headerSponsor, p.sponsor.url);
  SetUrl(shareScreenSponsor, p.sponsor.url);
  SetUrl(headline, p.headline);
  if (auto* video = hintScreenVideo.Get()) video->url = p.hintScreenVideo;
  SetUrl(generate, p.generate);
  SetUrl(capture, p.capture);
  SetUrl(walkThroughText, p.walkThroughText);
  if (auto* video = portalFire.Get()) video->url = p.portalAnim;
  if (ServerLoadImage* door = portalDoor.Get()) door->SetAsserUrl3D(p.portalDoorTex, "_MainTex");
  if (auto* onboarding = onboardingScreen.Get()) {
    next_ = onboarding->Next.Subscribe([this] {
      if (auto* controller = portalController.Get()) controller->StartPlaneTracking();
      if (auto* video = hintScreenVideo.Get()) {
        video->gameObject().SetActive(true);
        video->Play();
      }
    });
  }
  if (auto* controller = portalController.Get()) {
    planeFound_ = controller->PlaneFound.Subscribe([this] {
      if (auto* video = hintScreenVideo.Get()) video->gameObject().SetActive(false);
      Show(generatePortal);
    });
  }
  if (auto* hotspots = hotspotController.Get())
    hotspotClicked_ = hotspots->HotspotClicked.Subscribe([](const hotspotComponent&) {});
}

void PortalMediator::OnAllImagesDownloaded() {
  loadingDone_ = true;
  CancelInvoke(&PortalMediator::CheckLoading);
  CancelInvoke(&PortalMediator::Retry);
  Hide(loadingScreen);
  if (auto* onboarding = onboardingScreen.Get()) onboarding->HideSplash();
}

void PortalMediator::OnClickGeneratePortal() {
  auto* controller = portalController.Get();
  if (controller) controller->IsGeneratePortal = true;
  Hide(generatePortal);
  Show(captureSection);
  SetActive(walkThroughText, true);
  SetActive(bookATour, false);
  if (controller) {
    controller->StopPlaneTracking();
    controller->PlacePlanelessPortal();
  }
  const Config* config = Config::Instance();
  if (config && config->Model().portal.isSkydomeVideo) {
    if (Skydome* sky = Skydome::Instance()) sky->PlaySkydomeVideo.Raise();
    if (auto* audio = bgAudio.Get()) audio->Play();
  }
}

void PortalMediator::OnClickCapture() {
  StartCoroutine(TakeSnapshot());
  SetActive(walkThroughText, false);
  const Config* config = Config::Instance();
  SetActive(bookATour, config && config->Model().portal.bookATour.isActive);
}

Terrace::Task PortalMediator::TakeSnapshot() {
  co_await Terrace::EndOfFrame{};
  if (dynamicRTex) screenshotTex = toTexture2D(*dynamicRTex);
  if (screenshotTex) {
    auto png = Terrace::EncodePng(*screenshotTex);
    auto* store = player().services().Find<Terrace::SaveFileStore>();
    if (png && store) {
      if (auto written = store->WriteBytes(ScreenshotName, png.Value()); !written) Info(written.ErrorText());
    }
    if (Terrace::GameObject* preview = screenshotImage.Get()) {
      if (auto* raw = preview->GetComponent<Terrace::RawImage>()) raw->texture = screenshotTex;
      preview->SetActive(true);
    }
  }
  Show(shareScreen);
  Hide(captureSection);
}

std::shared_ptr<Terrace::Texture> PortalMediator::toTexture2D(const Terrace::RenderTarget& rTex) {
  auto* rendering = player().services().Find<Terrace::RenderService>();
  Terrace::Camera* camera = shareTexCam.Get();
  if (!rendering || !camera) return nullptr;
  // The camera picture behind the AR content first (the desktop's room), then the view.
  if (Terrace::GameObject* background = player().Find("ArBackgroundCamera")) {
    if (auto* bg = background->GetComponent<Terrace::Camera>()) {
      auto own = bg->targetTexture;
      bg->targetTexture = dynamicRTex;
      rendering->renderer().RenderCamera(player(), *bg);
      bg->targetTexture = own;
    }
  }
  rendering->renderer().RenderCamera(player(), *camera);
  auto texture = std::make_shared<Terrace::Texture>(rTex.Width(), rTex.Height());
  if (auto read = rendering->renderer().ReadPixels(&rTex, *texture); !read) {
    Info(read.ErrorText());
    return nullptr;
  }
  // 24-bit RGB: no transparency in a photo.
  auto& pixels = texture->MutablePixels();
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  texture->MarkChanged();
  return texture;
}

void PortalMediator::SaveScreenShot() {
  const Config* config = Config::Instance();
  if (auto* text = mediaSavedText.Get()) text->text = config ? config->Model().portal.mediaSavedText : "";
  auto* sheet = player().services().Find<Terrace::ShareSheet>();
  if (sheet && screenshotTex) {
    if (auto png = Terrace::EncodePng(*screenshotTex)) {
      if (auto saved = sheet->SaveToGallery(png.Value(), ScreenshotName); !saved) Info(saved.ErrorText());
    }
  }
  Hide(shareScreen);
  Show(captureSection);
}

void PortalMediator::ShareScreenShot() {
  auto* store = player().services().Find<Terrace::SaveFileStore>();
  auto* sheet = player().services().Find<Terrace::ShareSheet>();
  if (store && store->Exists(ScreenshotName) && screenshotTex && sheet) {
    if (auto png = Terrace::EncodePng(*screenshotTex)) {
      if (auto shared = sheet->SharePicture(png.Value(), ScreenshotName, ""); !shared) Info(shared.ErrorText());
    }
  } else {
    Info("Error sharing .Try again later");
  }
  Hide(shareScreen);
  Show(captureSection);
}

void PortalMediator::DeleteScreenShot() {
  Hide(shareScreen);
  Show(captureSection);
}

void PortalMediator::OnClickBookATour() {
  const Config* config = Config::Instance();
  if (!config || config->Model().portal.bookATour.cta.empty()) return;
  Open(player(), config->Model().portal.bookATour.cta);
}

void PortalMediator::OnClickSponsor() {
  const Config* config = Config::Instance();
  if (config) Open(player(), config->Model().portal.sponsor.cta);
}

void PortalMediator::Back() {
  if (auto* analytics = NativeAnalytics::Instance()) analytics->PageEnd(analytics->SESSION_KEY);
  player().Quit();
}

void PortalMediator::OnBackKey() {
  if (GameScreen* preview = shareScreen.Get(); preview && preview->Shown()) {
    DeleteScreenShot();
    return;
  }
  if (HotspotController* hotspots = hotspotController.Get(); hotspots && hotspots->isHotspotActive) {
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
  const std::string activity =
      prefs ? Terrace::PrefKeys::unity_dispatcher_activity.Read(*prefs)
            : std::string(Terrace::PrefKeys::unity_dispatcher_activity.fallback);
  Terrace::HostHandOff(player(), activity);
}

}  // namespace ARPortalSubmodule
