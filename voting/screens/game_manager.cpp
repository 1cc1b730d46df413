/*
 * Loads a splash picture from a downloaded bundle and then moves to the next scene. Awake settles
 * which instance survives and starts the chain: read the location, load the manifest, download the
 * bundle, load the sprite, change scene. Each stage leaves its result in a member or in the bundle
 * manager for the next one, so the order matters. A stage that fails ends the chain and puts an
 * error text on the alert label.
 */
#include "voting/screens/game_manager.h"

#include <cmath>
#include <filesystem>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/resources.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "host/preference_keys.h"
#include "platform/bundles/asset_bundle_manager.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/data_folder.h"
#include "platform/preference_store.h"

namespace MotmSubmodule {

using namespace Terrace;


// Rounding to two decimals lets near misses count: 750 x 1334 gives 0.5622, times 16 is 8.9955,
// which rounds to 9.00, so the text is "9:16". Width comes first, so a landscape 1920 x 1080 gives
// "16:9".
std::string AspectRatioText(int width, int height) {
  if (width <= 0 || height <= 0) return "0:0";
  const float f = static_cast<float>(width) / static_cast<float>(height);
  // The smallest n that brings f * n within two decimals of a whole number (halves to even).
  for (int n = 1; n < 10000; ++n) {
    const double x = static_cast<double>(f) * n;
    const double twoDecimals = std::nearbyint(x * 100) / 100;
    if (twoDecimals == std::nearbyint(x))
      return std::to_string(static_cast<int>(twoDecimals)) + ":" + std::to_string(n);
  }
  return std::to_string(width) + ":" + std::to_string(height);
}

std::string SplashAssetFor(const std::string& aspectRatio) {
  if (aspectRatio == "3:4") {
    Log::Info("Loading TabletSplash");
    return kTabletSplash;
  }
  // This choice affects only the log line; a ratio not listed, such as "16:9", gets the mobile
  // splash as well.
  if (aspectRatio == "2:3" || aspectRatio == "10:16" || aspectRatio == "9:16" || aspectRatio == "3:5" ||
      aspectRatio == "5:8")
    Log::Info("Loading Mobilesplash");
  else
    Log::Info("Default");
  return kMobileSplash;
}

namespace {

// The player's bundle cache, or one in the data folder when the player has none.
BundleCache& CacheOf(Player& player) {
  if (auto* cache = player.services().Find<BundleCache>()) return *cache;
  auto data = DefaultDataFolder();
  const std::string folder = data ? data.Value() + "/bundles"
                                  : (std::filesystem::temp_directory_path() / "terrace-bundles").string();
  // The new cache is handed to the player's services, so that later lookups can share it instead
  // of opening another on the same folder.
  return player.services().Provide<BundleCache>(std::make_shared<BundleCache>(folder));
}

std::string PreferenceString(Player& player, const PrefKeys::StringKey& key) {
  auto* prefs = player.services().Find<PreferenceStore>();
  return prefs ? key.Read(*prefs) : std::string(key.fallback);
}

}  // namespace

void GameManager::Awake() {
  aspectRatio = AspectRatioText(player().screen().width, player().screen().height);
  Log::Info(aspectRatio);
  // A duplicate has to return here, before it takes over the instance pointer or starts a second
  // download.
  if (instance() && instance() != this) {
    player().Destroy(gameObject());
    return;
  }
  instance() = this;
  player().DontDestroyOnLoad(gameObject());
  if (GameObject* panel = player().Find("WarningPanel", IncludeInactive::Yes)) WarningPanel = Weak<GameObject>(*panel);
  if (GameObject* alert = player().Find("AlertText", IncludeInactive::Yes)) AlertText = Weak<GameObject>(*alert);
  if (GameObject* alert = AlertText.Get())
    if (Text* text = alert->GetComponentInChildren<Text>(IncludeInactive::Yes)) text->text = "LOADING..";
  LoadAssetBundleURL();
}

void GameManager::OnDestroy() {
  // The test keeps a duplicate's destruction from clearing the pointer to the surviving instance.
  if (instance() == this) instance() = nullptr;
}

void GameManager::LoadAssetBundleURL() {
  assetDownloadURL = PreferenceString(player(), PrefKeys::facepaint_url);
  if (assetDownloadURL.empty()) {
    Log::Info("facepaint_url is not set");
    ShowWarning();
    ReportError();
    return;
  }
  StartCoroutine(AssetBundleRoutine());
}

Task GameManager::AssetBundleRoutine() {
  // The manifest has to be loaded first: DownloadAssetBundle takes a missing one as a failure and
  // stops.
  co_await Initialize();
  co_await DownloadAssetBundle();
}

Task GameManager::Initialize() {
  Log::Info("Initializing.....");
  co_await AssetBundleManager::FindOrCreate(player()).InitializeFrom(assetDownloadURL);
}

Task GameManager::DownloadAssetBundle() {
  Log::Info("Downloading......");
  AssetBundleManager& manager = AssetBundleManager::FindOrCreate(player());
  if (!manager.Manifest()) {
    Log::Info("Manifest Error");
    ShowWarning();
    ReportError();
    co_return;
  }
  BundleCache& cache = CacheOf(player());
  while (!cache.Ready()) co_await NextFrame{};
  // The cache answers from disk when the manifest's hash matches the kept file.
  auto download = manager.DownloadBundle(cache, assetDownloadURL, assetBundleName);
  co_await download;
  if (!download->Succeeded()) {
    Log::Info("Error: " + download->error);
    ReportError();
    co_return;
  }
  asset_bundle = download->bundle;
  // With reloadedAssets set, the bundle is kept but the splash and the scene change are skipped.
  if (reloadedAssets) Log::Info("reloadingAssets");
  else co_await LoadSplashImage();
}

Task GameManager::LoadSplashImage() {
  const std::string path = SplashAssetFor(aspectRatio);
  auto request = asset_bundle->LoadAssetAsync(player(), path, AssetType::Sprite);
  co_await request;
  _splash = request->sprite;
  GameObject* splashObject = player().Find("SplashImage", IncludeInactive::Yes);
  // The scene is checked after the load because it may have changed during the wait. Moving on
  // needs the sprite, build index 1 and the splash object together; the next scene is then index
  // 2.
  if (_splash && player().scenes().ActiveScene().buildIndex == 1 && splashObject) {
    if (auto* image = splashObject->GetComponent<Image>()) image->sprite = _splash;
    LoadNextScene();
    co_return;
  }
  Log::Info("ReportError");
  ShowWarning();
  ReportError();
}

void GameManager::LoadNextScene() {
  Log::Info("Loading Next Scene");
  player().scenes().LoadScene(player().scenes().ActiveScene().buildIndex + 1);
}

void GameManager::ShowWarning() {
  GameObject* panel = WarningPanel.Get();
  if (!panel) return;
  panel->SetActive(true);
  // Activating the panel is not enough if its group is transparent or ignores input, so both are
  // set as well.
  if (auto* group = panel->GetComponent<CanvasGroup>()) {
    group->alpha = 1;
    group->interactable = group->blocksRaycasts = true;
  }
}

// Replaces the "LOADING.." text that Awake put on the same label; without the label it does
// nothing.
void GameManager::ReportError() {
  if (GameObject* alert = AlertText.Get())
    if (Text* text = alert->GetComponentInChildren<Text>(IncludeInactive::Yes))
      text->text = "CHECK YOUR CONNECTION\nAND TRY AGAIN.";
}

void GameManager::SetTeamID(const std::string& id) {
  Log::Info("Setting Team ID: " + id);
  teamID = id;
}

void GameManager::Back() {
  player().resources().UnloadUnused();
  player().Quit();
}

}  // namespace MotmSubmodule
