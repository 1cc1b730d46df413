// The portal scene's coordinator: fetches the portal document (unity_config, else the
// content host's default path), applies the picture cache policy and publishes it through
// Config, hands the document's pictures and videos to the scene's slots and players, and
// moves the user through loading, onboarding, searching for a floor, generating the
// portal, capturing and sharing. A component of the portal scene; its screens are bound
// by name from the canvas it is laid out on, the parts it drives come in its PortalParts.
#pragma once

#include <memory>
#include <string>

#include "common/ui_kit/named_parts.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/task.h"
#include "engine/render/render_target.h"
#include "engine/render/texture.h"
#include "portal/portal_parts.h"

namespace Terrace {
class AudioSource;
class Camera;
class HttpOperation;
class Text;
class VideoPlayer;
}  // namespace Terrace

namespace ARPortalSubmodule {

class GameScreen;
class HintScreen;
class LoadingScreen;
class OnboardingScreen;
class ServerLoadImage;

class PortalMediator final : public Terrace::Component {
 public:
  using Object = Terrace::Weak<Terrace::GameObject>;
  using ImageSlot = Terrace::Weak<ServerLoadImage>;

  Terrace::Weak<LoadingScreen> loadingScreen;
  Terrace::Weak<OnboardingScreen> onboardingScreen;
  ImageSlot ghostImage;
  // The scene's document, pictures, portal controller, skydome and hotspots (the
  // PortalController and HotspotController it drives); handed over by the scene builder.
  PortalParts parts;
  Terrace::Weak<HintScreen> hintScreen;
  Terrace::Weak<Terrace::VideoPlayer> hintScreenVideo;
  Terrace::Weak<GameScreen> generatePortal;
  Terrace::Weak<GameScreen> shareScreen;
  Object screenshotImage;
  Terrace::Weak<Terrace::Camera> shareTexCam;
  Terrace::Weak<Terrace::Camera> hotspotCam;
  Terrace::Weak<Terrace::Text> mediaSavedText;
  std::shared_ptr<Terrace::RenderTarget> dynamicRTex;
  Terrace::Weak<GameScreen> captureSection;
  ImageSlot walkThroughText;
  Object bookATour;
  ImageSlot shareScreenSponsor;
  ImageSlot headerSponsor;
  Object openPortalButton;
  ImageSlot headline;
  ImageSlot generateButton;
  ImageSlot captureButton;
  Terrace::Weak<Terrace::AudioSource> bgAudio;
  Terrace::Weak<Terrace::VideoPlayer> portalFire;
  ImageSlot portalDoor;
  int32_t rTexHeight = 1280;
  std::string configURL;
  std::string ScreenshotName = "screenshot.png";
  std::string screenShotPath;
  std::shared_ptr<Terrace::Texture> screenshotTex;
  // The parts on the portal's canvas, bound by name from the built canvas (BindNamedParts).
  TERRACE_NAMED_PARTS(headline, headerSponsor, hintScreenVideo, hintScreen, generatePortal, generateButton,
                      captureSection, captureButton, walkThroughText, bookATour, shareScreen, screenshotImage,
                      shareScreenSponsor, mediaSavedText, onboardingScreen)

  void OnGetConfig();
  void OnConfigReceived(const std::string& message);
  void OnClickGeneratePortal();
  void OnClickCapture();
  void SaveScreenShot();
  void ShareScreenShot();
  void DeleteScreenShot();
  void OnClickBookATour();
  void OnClickSponsor();
  void OnOpenPortalButtonClick() {}
  void Back();
  void exitUnity();
  // Loading again after a problem (the retry control, and by itself while the content
  // host does not answer).
  void Retry();
  // The back key: closes the photo preview (the photo stays), else an open hotspot panel,
  // else leaves through Back().
  void OnBackKey();
  Terrace::Task TakeSnapshot();
  std::shared_ptr<Terrace::Texture> toTexture2D(const Terrace::RenderTarget& rTex);

 protected:
  void Start() override;

 private:
  enum class LoadProblem { NoConnection, NotAvailable };
  Terrace::Task GetConfig(std::shared_ptr<Terrace::HttpOperation> request);
  void OnDocumentReady();
  void OnAllImagesDownloaded();
  void ShowProblem(LoadProblem problem);
  // While the loading screen is up after the document: pictures that stopped arriving
  // (the content host went away) are asked for again through a fresh document.
  void CheckLoading();
  std::string Locale() const;
  // The club's crest and banner over the photo's foot (when their pictures are in).
  void Brand(Terrace::Texture& photo) const;
  std::string ShareText() const;
  bool loadingDone_ = false;
  bool fetching_ = false;
  int32_t imagesAtLastCheck_ = -1;
  Terrace::Subscription configReady_, allImages_, next_, planeFound_, hotspotClicked_;
};

}  // namespace ARPortalSubmodule
