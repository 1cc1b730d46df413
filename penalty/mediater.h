// The penalty scene's mediator: fetches the document (from unity_config, else the
// content host's default path) when the scene starts, publishes it through
// Penalty::Config, skins every image and button slot of the scene from it, and reveals
// the main menu once the expected number of pictures has arrived. A component of the
// game scene; its fields are the scene's panels and slots, set up by the scene builder.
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

 protected:
  void Start() override;

 private:
  Terrace::Subscription configReady_, allImages_, imageDone_;
};

}  // namespace Penalty
