// The penalty scene's mediator: fetches the document (from unity_config, else the
// content host's default path) when the scene starts, publishes it through
// Penalty::Config, skins every image and button slot of the scene from it, and reveals
// the main menu once the expected number of pictures has arrived. A component of the
// game scene; its fields are the scene's panels and slots, set up by the scene builder.
// When the start fails (no answer, a document that cannot be used, pictures that stop
// coming) the loading panel says so in the fan's language, with a retry that fetches the
// document again and a way back to the club's app; the failure's own text goes to the log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/task.h"

namespace Terrace {
class HttpOperation;
class RenderComponent;
class Text;
}  // namespace Terrace

namespace Penalty {

class ServerLoadButton;
class ServerLoadImage;

class Mediater final : public Terrace::Component {
 public:
  using Object = Terrace::Weak<Terrace::GameObject>;
  using ImageSlot = Terrace::Weak<ServerLoadImage>;
  using ButtonSlot = Terrace::Weak<ServerLoadButton>;

  Object loadingPanel, mainMenu, gamePanel, gameOverPanel, leaderboard, settings, pausePanel, tutorialPanel;
  Terrace::Weak<Terrace::Text> loadingText;
  Object retryButton, loadingLeaveButton;  // shown with a start-up error
  ImageSlot menuBg, sponsorLogoMenu;
  ButtonSlot playButton;
  ImageSlot settingsButton, leaderboardButton, contestButton, tutorialButton, menuExitButton, teamLogo, gamePanelBg,
      gamePauseButton, gameOverBg;
  ButtonSlot gameOverRestartButton, gameOverExitButton;
  ImageSlot leaderboardBg;
  ButtonSlot leaderboardBackButton, monthlyButton, allTimeButton;
  ImageSlot leaderboardLogo, settingsBg;
  ButtonSlot settingsBackButton;
  ImageSlot settingsLogo, pauseBg;
  ButtonSlot resumeButton, pauseRestartButton, pauseExitButton;
  ImageSlot tutorialPauseButton;
  ImageSlot football;
  std::vector<ImageSlot> stadiumLogos;
  ImageSlot audience;
  Terrace::Weak<Terrace::RenderComponent> boundaryWall;
  Terrace::Weak<Terrace::RenderComponent> goalKeeper;
  std::vector<Terrace::Weak<Terrace::RenderComponent>> defenders;

  void InitializeConfig();
  Terrace::Task WaitForConfigRequest(std::shared_ptr<Terrace::HttpOperation> request);
  void OnConfigReceived(const std::string& message);
  void PopulateAssets();
  void ImageDownloadingDone(const std::string& url);
  void SetWallTex(const std::string& url, const std::string& textureName, int index);
  void AllImagesDownloaded();

  // The document's URL: unity_config, or the content host + the default path.
  std::string ConfigUrl() const;

  enum class Loading { InProgress, Failed, Done };
  Loading LoadingState() const { return state_; }
  // The start failed: the message and the two buttons on the loading panel.
  void ShowLoadingError(const std::string& message);
  // The error's retry: the document is fetched again and the pictures still missing follow.
  void Retry();
  // Seconds with no picture on its way and the menu still waiting, before the start
  // counts as stalled.
  float stallSeconds = 1.0f;

 protected:
  void Start() override;
  void Update() override;

 private:
  Terrace::Subscription configReady_, allImages_, imageDone_;
  Loading state_ = Loading::InProgress;
  float stalledFor_ = 0;
  int failuresBefore_ = 0;  // the downloader's failures when this attempt began
};

}  // namespace Penalty
