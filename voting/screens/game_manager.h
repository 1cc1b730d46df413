// The voting feature's splash loader: a single instance kept across scene loads that
// reads the face paint bundle's location, loads its manifest through the asset-bundle
// manager, fetches the bundle through the versioned cache, shows its splash by the
// screen's aspect ratio in the start scene and moves on to the next build index. It
// owns the bundle it loaded; a second instance destroys itself. Not the face paint session.
#pragma once

#include <memory>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/component.h"
#include "engine/core/player_state.h"
#include "engine/core/handle.h"
#include "engine/core/task.h"
#include "engine/render/sprite.h"

namespace Terrace {
class GameObject;
}

namespace MotmSubmodule {

// The screen size reduced to a ratio "w:h" (1080 x 1920 gives "9:16", 1536 x 2048 "3:4").
std::string AspectRatioText(int width, int height);
// The splash asset the bundle holds for a ratio text.
std::string SplashAssetFor(const std::string& aspectRatio);

inline constexpr const char* kMobileSplash = "assets/images/splash/mobile_splash.png";
inline constexpr const char* kTabletSplash = "assets/images/splash/tablet_splash.png";

class GameManager final : public Terrace::Component {
 public:
  static GameManager*& instance() { return Terrace::PlayerLocal<struct GameManagerInstanceKey, GameManager*>(); }

  std::string assetBundleName = "facepaintbundle";
  std::string teamID;
  Terrace::Weak<Terrace::GameObject> AlertText;
  Terrace::Weak<Terrace::GameObject> WarningPanel;
  std::shared_ptr<Terrace::Sprite> _splash;
  std::string aspectRatio;
  std::shared_ptr<Terrace::AssetBundle> asset_bundle;
  std::string assetDownloadURL;
  bool reloadedAssets = false;
  std::string HashTagText;

  void LoadAssetBundleURL();
  void ReportError();
  void SetTeamID(const std::string& id);
  const std::string& GetTeamID() const { return teamID; }
  void Back();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  Terrace::Task AssetBundleRoutine();
  Terrace::Task Initialize();
  Terrace::Task DownloadAssetBundle();
  Terrace::Task LoadSplashImage();
  void LoadNextScene();
  void ShowWarning();
};

}  // namespace MotmSubmodule
