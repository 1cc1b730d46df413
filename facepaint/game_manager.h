// The face paint session: the one controller that checks the team's bundle location,
// reads the manifest, fetches the team bundle through the versioned cache, shows the
// splash by the screen's aspect ratio, checks the permissions and opens the camera scene
// or asks the start-up popup to show. Created by the start scene, kept across the
// feature's scenes (the mask catalogue reads its bundle); not the catalogue itself.
#pragma once

#include <memory>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/component.h"
#include "engine/core/player_state.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/task.h"
#include "engine/render/sprite.h"

namespace Terrace {
class GameObject;
}

namespace Facepaint {

// The screen's aspect ratio in reduced form n / i (1080 x 1920 gives 9 / 16).
struct AspectRatio {
  int n = 0;
  int i = 1;
  float Value() const { return static_cast<float>(n) / static_cast<float>(i); }
};
AspectRatio ComputeAspectRatio(int width, int height);
// The splash asset tried first for a ratio, and the one tried when it is missing.
struct SplashNames {
  std::string first;
  std::string fallback;
};
SplashNames SplashNamesFor(AspectRatio ratio);

inline constexpr std::string_view kFacepaintDispatcherClass = "com.quillon.kzqmvp.UnityDispatcherActivity";

}  // namespace Facepaint

// The face paint session classes are unqualified.
class GameManager : public Terrace::Component {
 public:
  static GameManager*& instance() { return Terrace::PlayerLocal<struct GameManagerInstanceKey, GameManager*>(); }

  std::string assetBundleName = "facepaintbundle";
  std::string teamID;
  Terrace::Weak<Terrace::GameObject> WarningPanel;
  Terrace::Weak<Terrace::GameObject> WarningPanel_GO;
  std::shared_ptr<Terrace::Sprite> _splash;
  std::string languageCode;
  std::shared_ptr<Terrace::AssetBundle> asset_bundle;
  std::string assetDownloadURL;
  bool reloadedAssets = false;
  std::string HashTagText;
  std::string mediaSaveString, aspectRatio, PageToken;
  bool checkAppFocus = false;
  Terrace::Event<> ShowPopUp;

  bool CheckAssetsExistsAtPath(const std::string& url);
  // Why the last location check failed: the address names no team's bundles (empty,
  // malformed or answered with an error status) rather than the club being unreachable.
  bool LocationMissing() const { return locationMissing_; }
  void LoadAssetBundleURL();
  Terrace::Task AssetBundleRoutine();
  Terrace::Task Initialize();
  Terrace::Task DownloadAssetBundle();
  Terrace::Task LoadSplashImage();
  Terrace::Task LoadNextScene();
  void HideSplashCanvas();
  void ReportError();
  // The warning's retry control (and its own timer while the warning shows): checks the
  // location again without blocking the frame and carries on from there.
  void Retry();
  // No team's bundles at the stored location (none stored, or out of date): the picker.
  void OpenTeamPicker();
  void SetTeamID(const std::string& id);
  const std::string& GetTeamID() const { return teamID; }
  Terrace::Task FadeOutScreen(Terrace::Weak<Terrace::GameObject> cg, float time);
  Terrace::Task FadeInScreen(Terrace::Weak<Terrace::GameObject> cg, float time);
  void Back();
  void QuitUnityAndroid();

  // The permission pair counts as granted when at least one of the two is granted.
  static bool PermissionPairGranted(Terrace::Player& player);

 protected:
  void Awake() override;
  void Update() override;  // the back key while the warning shows
  void OnDestroy() override;

 private:
  Terrace::Task LoadSprite(std::string name, std::shared_ptr<Terrace::Sprite>& into);
  Terrace::Task CheckAgain();
  Terrace::Task RetryWhileWarning();
  void FindWarningPanel();
  void ShowWarning(const std::string& text);
  void HideWarning();

  bool locationMissing_ = false;
  bool unreachable_ = false;  // the last failure was the club not answering
  bool warningShown_ = false;
  bool checking_ = false;
  bool retryTimerRunning_ = false;
};
