/*
 * Takes the scene from the loading panel to a skinned main menu. Start subscribes to the
 * configuration and the downloader, then requests the document; once it is published,
 * PopulateAssets hands the URLs to the slots, and finished pictures come back through
 * ImageDownloadingDone. state_ steers the start: InProgress lets Update watch for a stall, Failed
 * lets Retry begin again, and Done is final, so a later error or completion changes nothing.
 */
#include "penalty/mediater.h"

#include <utility>

#include "common/images/image_downloader_core.h"
#include "penalty/penalty_images.h"
#include "common/ui_kit/html_color.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/material.h"
#include "engine/render/render_component.h"
#include "engine/ui/text.h"
#include "host/preference_keys.h"
#include "penalty/penalty_config.h"
#include "penalty/penalty_texts.h"
#include "platform/http/http_client.h"
#include "platform/preference_store.h"
#include "platform/settings.h"

namespace Penalty {

using Terrace::Log::Info;

namespace {

// A handle that no longer leads to a slot is skipped, so a scene lacking some panels can still be
// skinned. The helpers below follow the same rule.
template <class Slot>
void Forward(const Terrace::Weak<Slot>& slot, const std::string& url) {
  if (Slot* s = slot.Get()) s->OnImageDownloadingDone(url);
}

void SetUrl(const Mediater::ImageSlot& slot, const std::string& url) {
  if (ServerLoadImage* s = slot.Get()) s->SetAssetUrl(url);
}
void SetUrl(const Mediater::ButtonSlot& slot, const AnimatedButton& button) {
  if (ServerLoadButton* s = slot.Get()) s->SetButtonAssetsURL(button);
}
void SetUrl3D(const Mediater::ImageSlot& slot, const std::string& url) {
  if (ServerLoadImage* s = slot.Get()) s->SetAssetUrl3D(url, "_MainTex");
}
template <class Slot>
void SetVisible(const Terrace::Weak<Slot>& slot, bool visible) {
  if (Slot* s = slot.Get()) s->gameObject().SetActive(visible);
}
void SetVisible(const Mediater::Object& object, bool visible) {
  if (Terrace::GameObject* o = object.Get()) o->SetActive(visible);
}

// Looks among the downloader's stored pictures without starting a download. Null means there is
// none for this URL, and the callers then leave the materials alone.
std::shared_ptr<Terrace::Texture> Downloaded(const std::string& url) {
  auto it = ImageDownloader::SeverAssets().find(url);
  return it == ImageDownloader::SeverAssets().end() ? nullptr : it->second;
}

}  // namespace

std::string Mediater::ConfigUrl() const {
  const auto& prefs = player().services().Get<Terrace::PreferenceStore>();
  std::string url = Terrace::PrefKeys::unity_config.Read(prefs);
  if (!url.empty()) return url;
  const auto* settings = player().services().Find<Terrace::Settings>();
  return (settings ? settings->contentHost : std::string()) + std::string(Terrace::PrefKeys::kPenaltyConfigPath);
}

void Mediater::Start() {
  // The subscriptions come before InitializeConfig, since the request it sends leads to these
  // events and one raised earlier would be missed.
  if (auto* config = Config::Instance()) configReady_ = config->ConfigReady.Subscribe([this] { PopulateAssets(); });
  if (auto* downloader = ImageDownloader::Instance()) {
    allImages_ = downloader->AllImagesDownloaded.Subscribe([this] { AllImagesDownloaded(); });
    imageDone_ = downloader->ImageDownloadingDone.Subscribe([this](const std::string& url) { ImageDownloadingDone(url); });
  }
  InitializeConfig();
}

void Mediater::InitializeConfig() {
  auto* http = player().services().Find<Terrace::HttpClient>();
  if (!http) {
    Info("no HTTP client");
    return;
  }
  auto request = http->Send(Terrace::HttpRequest::Get(ConfigUrl()));
  StartCoroutine(WaitForConfigRequest(std::move(request)));
  Info("Getting Config");
}

// Takes the shared pointer by value, so the operation stays alive in the coroutine for as long as
// it waits.
Terrace::Task Mediater::WaitForConfigRequest(std::shared_ptr<Terrace::HttpOperation> request) {
  co_await request;
  if (request->Failed()) {
    // The request's own words are for the log; the fan reads why in their language.
    const std::string error = request->FailureText();
    Info(error);
    const PenaltyTexts texts = CurrentTexts(player());
    // A server that answered with a failure gives the loading error; no answer at all gives the
    // connection error.
    ShowLoadingError(request->Answered() ? texts.loadError : texts.connectionError);
    co_return;
  }
  const Terrace::HttpResponse* response = request->Response();
  Info(response->body);
  OnConfigReceived(response->body);
}

void Mediater::OnConfigReceived(const std::string& message) {
  Config* config = Config::Instance();
  if (!config) return;
  // The downloader's cache settings come from the document being published, passed in as an
  // argument, so this callback does not read them back through Config.
  const bool published = config->PublishText(message, [](const ConfigModel& document) {
    if (auto* downloader = ImageDownloader::Instance())
      downloader->OnConfigReady(document.global.useCache, document.global.crc);
  });
  if (!published) {
    Info("Model is null");
    ShowLoadingError(CurrentTexts(player()).loadError);
  }
}

void Mediater::ShowLoadingError(const std::string& message) {
  // Once the menu has been shown, a late failure must not set the state back or bring up the error
  // buttons.
  if (state_ == Loading::Done) return;
  state_ = Loading::Failed;
  if (auto* text = loadingText.Get()) text->text = message;
  const PenaltyTexts texts = CurrentTexts(player());
  // The pairs hold pointers to the handles and into texts, so texts has to stay a local that
  // outlives the loop.
  for (auto [button, label] : {std::pair{&retryButton, &texts.retry}, {&loadingLeaveButton, &texts.leave}}) {
    Terrace::GameObject* object = button->Get();
    if (!object) continue;
    object->SetActive(true);
    // Inactive children are searched as well, so the caption is found even while it or a parent is
    // hidden.
    if (auto* caption = object->GetComponentInChildren<Terrace::Text>(Terrace::IncludeInactive::Yes))
      caption->text = *label;
  }
}

void Mediater::Retry() {
  // A second tap does nothing, because the first has already moved the state to InProgress.
  if (state_ != Loading::Failed) return;
  Info("Retrying the start");
  state_ = Loading::InProgress;
  stalledFor_ = 0;
  // Earlier failures become the baseline for this attempt. With 3 so far, a stall counts as
  // missing pictures only once the downloader reports 4 or more.
  if (auto* downloader = ImageDownloader::Instance()) failuresBefore_ = downloader->Failures();
  SetVisible(retryButton, false);
  SetVisible(loadingLeaveButton, false);
  if (auto* text = loadingText.Get()) text->text = CurrentTexts(player()).loading;
  InitializeConfig();
}

void Mediater::Update() {
  if (state_ != Loading::InProgress) return;
  const Config* config = Config::Instance();
  const ImageDownloader* downloader = ImageDownloader::Instance();
  // A missing document, a picture in flight or a raised download flag sets the clock back to zero,
  // so the idle time has to pass in one unbroken stretch.
  if (!config || !config->ConfigModel || !downloader || downloader->InFlight() > 0 ||
      downloader->isDownloadImageTiggred) {
    stalledFor_ = 0;
    return;
  }
  // The document is in, nothing is on its way and the count is not reached.
  stalledFor_ += time().unscaledDeltaTime;
  // The time is unscaled, so a slowed or stopped game clock does not hold this up. At 60 frames a
  // second, the default of 1 s is about 60 idle frames.
  if (stalledFor_ < stallSeconds) return;
  stalledFor_ = 0;
  if (downloader->Failures() > failuresBefore_) {
    Info("Pictures missing: " + std::to_string(downloader->ImageDownloaded) + " of " +
         std::to_string(downloader->TotalImages));
    ShowLoadingError(CurrentTexts(player()).loadError);
  } else {
    // Every picture the document names is in; only its count was too high.
    Info("All pictures in, " + std::to_string(downloader->ImageDownloaded) + " of " +
         std::to_string(downloader->TotalImages) + " counted");
    AllImagesDownloaded();
  }
}

void Mediater::PopulateAssets() {
  // A Config must exist here. Within this class the call comes from ConfigReady, an event of that
  // same object.
  const auto& p = Config::Instance()->Model().penalty;
  // These flags only decide which menu entries are visible; the hidden ones still get their URLs
  // below.
  SetVisible(tutorialButton, p.isTutorialOn);
  SetVisible(leaderboardButton, p.isLeaderboardOn);
  SetVisible(contestButton, p.isTournamentOn);
  SetVisible(settingsButton, p.isSettingsOn);

  // The expected number is set before the slots get their URLs, so it is in place when the first
  // pictures are requested.
  if (auto* downloader = ImageDownloader::Instance()) downloader->TotalImages = p.totalNumberOfImages;

  SetUrl(menuBg, p.universalBg);
  SetUrl(sponsorLogoMenu, p.menu.sponsorLogo_menu);
  SetUrl(playButton, p.menu.playButton);
  SetUrl(settingsButton, p.menu.settingsButton);
  SetUrl(leaderboardButton, p.menu.leaderboardButton);
  SetUrl(contestButton, p.menu.contestButton);
  SetUrl(tutorialButton, p.menu.tutorialButton);
  SetUrl(menuExitButton, p.menu.exitButton);
  SetUrl(teamLogo, p.logo);
  SetUrl(gamePanelBg, p.game.scoreboardBg);
  SetUrl(gamePauseButton, p.pauseButton);
  SetUrl(gameOverBg, p.gameOver.gameOverBg);
  SetUrl(gameOverRestartButton, p.restartButton);
  SetUrl(gameOverExitButton, p.gameOver.exitButton);
  SetUrl(leaderboardBg, p.universalBg);
  SetUrl(leaderboardBackButton, p.backButton);
  SetUrl(monthlyButton, p.leaderboard.monthlyButton);
  SetUrl(allTimeButton, p.leaderboard.allTimeButton);
  SetUrl(leaderboardLogo, p.logo);
  SetUrl(settingsBg, p.universalBg);
  SetUrl(settingsBackButton, p.backButton);
  SetUrl(settingsLogo, p.logo);
  SetUrl(pauseBg, p.pauseboard.pauseboardBg);
  SetUrl(resumeButton, p.pauseboard.resumeButton);
  SetUrl(pauseRestartButton, p.restartButton);
  SetUrl(pauseExitButton, p.pauseboard.exitButton);
  SetUrl(tutorialPauseButton, p.pauseButton);

  SetUrl3D(football, p.football);
  for (const auto& logo : stadiumLogos) SetUrl3D(logo, p.sponsorLogo_Stadium);
  SetUrl3D(audience, p.audience);

  // A colour text that does not parse leaves the boundary wall's material unchanged.
  if (auto colour = Terrace::ParseHtmlColor(p.color)) {
    if (auto* wall = boundaryWall.Get(); wall && wall->GetMaterial()) wall->GetMaterial()->SetColor("_Color", *colour);
  }

  if (auto* downloader = ImageDownloader::Instance()) {
    // The keeper's and defenders' pictures have no slot to request them, so they are requested
    // here. ImageDownloadingDone later recognises them by URL and puts them on the materials.
    for (const std::string* url : {&p.goalKeeper, &p.wall.shirt, &p.wall.shoes, &p.wall.shorts, &p.wall.socks,
                                   &p.wall.teamLogo})
      downloader->GetTexture2DFromURL(*url);
  }
}

void Mediater::ImageDownloadingDone(const std::string& url) {
  // The other panels' slots are inactive while loading and have not subscribed yet.
  Forward(gamePanelBg, url);
  Forward(gamePauseButton, url);
  Forward(gameOverBg, url);
  Forward(gameOverRestartButton, url);
  Forward(gameOverExitButton, url);
  Forward(leaderboardBg, url);
  Forward(leaderboardBackButton, url);
  Forward(monthlyButton, url);
  Forward(allTimeButton, url);
  Forward(leaderboardLogo, url);
  Forward(settingsBg, url);
  Forward(settingsBackButton, url);
  Forward(settingsLogo, url);
  Forward(pauseBg, url);
  Forward(resumeButton, url);
  Forward(pauseRestartButton, url);
  Forward(pauseExitButton, url);
  Forward(tutorialPauseButton, url);

  const Config* config = Config::Instance();
  if (!config || !config->ConfigModel) return;
  const auto& p = config->ConfigModel->penalty;
  // The first matching rule wins (a crest sharing the shirt's URL gets the shirt rule).
  if (url == p.goalKeeper) {
    auto texture = Downloaded(url);
    auto* keeper = goalKeeper.Get();
    if (texture && keeper && keeper->GetMaterial()) {
      // The wrap mode belongs to the texture, which is shared with the downloader's store, so it
      // holds for other users of the same picture too.
      texture->wrapMode = Terrace::WrapMode::Repeat;
      keeper->GetMaterial()->SetTexture("_MainTex", texture);
    }
  } else if (url == p.wall.shirt) {
    SetWallTex(url, "_MainTex", 1);
    SetWallTex(url, "_MainTex", 3);
  } else if (url == p.wall.shoes) {
    SetWallTex(url, "_MainTex", 6);
  } else if (url == p.wall.shorts) {
    SetWallTex(url, "_MainTex", 5);
  } else if (url == p.wall.socks) {
    SetWallTex(url, "_MainTex", 7);
  } else if (url == p.wall.teamLogo) {
    // This is the same material as the shirt's second one, index 3, but a different texture
    // property. Shirt and crest therefore both stay, whichever arrives first.
    SetWallTex(url, "_DecalTex", 3);
  }
}

// Puts one downloaded picture on the material at the same index of each defender, so the
// defenders' renderers need the same material order.
void Mediater::SetWallTex(const std::string& url, const std::string& textureName, int index) {
  auto texture = Downloaded(url);
  if (!texture) return;
  for (auto& weak : defenders) {
    Terrace::RenderComponent* renderer = weak.Get();
    if (!renderer) continue;
    texture->wrapMode = Terrace::WrapMode::Repeat;
    // A renderer with too few materials, or an empty entry at this index, is skipped. With 7
    // materials, index 6 is still set and index 7 is not.
    if (index >= 0 && static_cast<size_t>(index) < renderer->materials.size() && renderer->materials[static_cast<size_t>(index)])
      renderer->materials[static_cast<size_t>(index)]->SetTexture(textureName, texture);
  }
}

// Reached from the downloader's event or from Update when the count was too high, and the guard
// lets only the first through. Failed does not block it, so pictures completing after an error
// still open the menu.
void Mediater::AllImagesDownloaded() {
  if (state_ == Loading::Done) return;
  state_ = Loading::Done;
  Info("Showing the main menu");
  SetVisible(loadingPanel, false);
  SetVisible(mainMenu, true);
  for (const Object* o : {&gamePanel, &gameOverPanel, &leaderboard, &settings, &pausePanel, &tutorialPanel})
    SetVisible(*o, false);
}

}  // namespace Penalty
