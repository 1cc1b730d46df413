/*
 * Runs a face paint session from the stored bundle address to the camera scene. Awake checks the
 * address; a good one starts a chain of coroutines that loads the manifest, then the bundle, then
 * the splash, and after a pause either opens the camera scene or raises the popup event. Failures
 * lead to the team picker or to the warning panel, whose timer repeats the check. Two flags from
 * the last check, locationMissing_ and unreachable_, steer that choice and the warning's wording.
 * The object outlives scene loads, so steps that resume after a wait look up scene objects afresh.
 */
#include "facepaint/game_manager.h"

#include <cmath>

#include "engine/anim/tweens.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "facepaint/screen_fade.h"
#include "engine/core/player.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "facepaint/facepaint_services.h"
#include "facepaint/facepaint_texts.h"
#include "host/build_order.h"
#include "host/host_handoff.h"
#include "host/preference_keys.h"
#include "platform/bundles/asset_bundle_manager.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/http/http_client.h"
#include "platform/permissions.h"

using namespace Terrace;

namespace Facepaint {

namespace {
// Rounds halves to the even neighbour, as the ratio's rule asks.
double RoundEven(double x) { return std::nearbyint(x); }
}  // namespace

// Tries i = 1, 2, 3... and takes the first multiple of width / height that is whole to two
// decimals. The result can therefore be approximate: 1125 x 2436 gives 0.4618, and 13 times that
// is 6.0037, which rounds to 6.00, so the answer is 6 / 13. A zero or negative size gives 0 / 1,
// and if no i fits, the raw size is returned.
AspectRatio ComputeAspectRatio(int width, int height) {
  if (width <= 0 || height <= 0) return {0, 1};
  const double f = static_cast<float>(width) / static_cast<float>(height);
  for (int i = 1; i < 10000; ++i) {
    const double x = f * i;
    const double twoDecimals = RoundEven(x * 100) / 100;
    const double whole = RoundEven(x);
    if (twoDecimals == whole) return {static_cast<int>(whole), i};
  }
  return {width, height};
}

SplashNames SplashNamesFor(AspectRatio ratio) {
  const float r = ratio.Value();
  std::string stem;
  if (r <= 0.5f) stem = "assets/images/splash/splash_iphonex";
  else if (r <= 0.5625f) stem = "assets/images/splash/splash_iOS_standard";
  else if (r <= 0.6f) stem = "assets/images/splash/splash_tab";
  else stem = "assets/images/splash/splash_android_standard";
  return {stem + ".png", stem + ".jpg"};
}

}  // namespace Facepaint


namespace {

Text* FirstText(GameObject& object) { return object.GetComponentInChildren<Text>(IncludeInactive::Yes); }

}  // namespace

bool GameManager::PermissionPairGranted(Player& player) {
  PermissionService& permissions = Facepaint::PermissionsOf(player);
  return permissions.Check(kStoragePermission) == PermissionState::Granted ||
         permissions.Check(kCameraPermission) == PermissionState::Granted;
}

// The first manager of a player registers itself and survives scene loads; a later one finds the
// slot taken and destroys its own object. The panel is looked up first because ReportError can
// need it before Awake ends.
void GameManager::Awake() {
  FindWarningPanel();
  if (!instance()) {
    instance() = this;
    player().DontDestroyOnLoad(gameObject());
    const std::string url = player().services().Get<PreferenceStore>().GetString(PrefKeys::facepaint_url.name,
                                                                                   assetDownloadURL);
    if (CheckAssetsExistsAtPath(url)) LoadAssetBundleURL();
    else if (locationMissing_) OpenTeamPicker();
    else ReportError();
  } else {
    Log::Info("GameManager destroyed!!");
    player().Destroy(gameObject());
    // As it goes, the newcomer still asks for the bundle; only that call's immediate
    // effects show (the warning panel when facepaint_url is empty).
    LoadAssetBundleURL();
  }
  // LoadAssetBundleURL may have pointed WarningPanel at the object tagged "warning"; a panel found
  // by name takes over again here.
  FindWarningPanel();
}

void GameManager::Update() {
  if (warningShown_ && player().input().GetKeyUp(KeyCode::Escape)) Back();
}

void GameManager::OnDestroy() {
  // A duplicate also passes through here, so the slot is cleared only by the manager that holds
  // it.
  if (instance() == this) instance() = nullptr;
}

void GameManager::FindWarningPanel() {
  if (GameObject* panel = player().Find("WarningPanel", IncludeInactive::Yes)) WarningPanel = Weak<GameObject>(*panel);
}

namespace {

// An address that can name a team's bundle location at all.
bool LooksLikeLocation(const std::string& url) {
  // rfind with position 0 matches only at the start, so this is a case-sensitive prefix test. An
  // empty address fails it and is treated as a missing location.
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

// On failure exactly one of locationMissing_ and unreachable_ is set, and on success neither is.
// Awake relies on this to choose between the picker and the warning.
bool GameManager::CheckAssetsExistsAtPath(const std::string& url) {
  locationMissing_ = unreachable_ = false;
  auto* http = player().services().Find<HttpClient>();
  if (!http) {
    Log::Info(url + " doesn't exist: no HTTP client");
    unreachable_ = true;
    return false;
  }
  if (!LooksLikeLocation(url)) {
    Log::Info(url + " doesn't exist: not a web address");
    locationMissing_ = true;
    return false;
  }
  // Blocks the frame for up to 1.2 s, once, while the start scene is made.
  auto outcome = http->SendBlocking(HttpRequest::Head(url).Timeout(1.2));
  if (HttpFailed(outcome)) {
    Log::Info(url + " doesn't exist: " + HttpFailureText(outcome));
    // Answered with an error status: the club is there, the team's bundles are not.
    locationMissing_ = HttpAnswered(outcome);
    unreachable_ = !locationMissing_;
    return false;
  }
  return true;
}

void GameManager::OpenTeamPicker() {
  Log::Info("No team's face paint at \"" + PrefKeys::facepaint_url.Read(player().services().Get<PreferenceStore>()) +
            "\": opening the team picker");
  PrefKeys::facepaint_url.Write(player().services().Get<PreferenceStore>(), "");
  // The picker's continue opens the start scene again, which makes a fresh session.
  if (instance() == this) instance() = nullptr;
  // The object was marked to survive scene loads, so it has to be destroyed explicitly before the
  // picker opens.
  player().Destroy(gameObject());
  player().scenes().LoadScene(Build::kFacepaintTeams);
}

// The counterpart of CheckAssetsExistsAtPath that waits without blocking. checking_ keeps a second
// check from starting while one is in flight, and every way out clears it; otherwise neither Retry
// nor the timer could check again.
Task GameManager::CheckAgain() {
  checking_ = true;
  const std::string url = PrefKeys::facepaint_url.Read(player().services().Get<PreferenceStore>());
  auto* http = player().services().Find<HttpClient>();
  if (!LooksLikeLocation(url)) {
    checking_ = false;
    OpenTeamPicker();
    co_return;
  }
  // Without an HTTP client the warning simply stays up, and the timer comes round again.
  if (!http) {
    checking_ = false;
    co_return;
  }
  auto op = http->Send(HttpRequest::Head(url).Timeout(1.2));
  co_await op;
  checking_ = false;
  if (!op->Failed()) {
    Log::Info("The team's bundle location answers again");
    // Cleared so that a later failure, such as a missing manifest, is not reported with the
    // connection text.
    unreachable_ = false;
    HideWarning();
    LoadAssetBundleURL();
  } else if (op->Answered()) {
    Log::Info(url + " doesn't exist: " + op->FailureText());
    OpenTeamPicker();
  } else {
    Log::Info(url + " doesn't exist: " + op->FailureText());
    unreachable_ = true;
    ReportError();
  }
}

void GameManager::Retry() {
  if (checking_ || !warningShown_) return;
  Log::Info("Retrying");
  StartCoroutine(CheckAgain());
}

// While the warning shows the location is checked again every few seconds, so the
// feature carries on by itself once the club answers.
Task GameManager::RetryWhileWarning() {
  retryTimerRunning_ = true;
  while (warningShown_) {
    co_await WaitForSeconds{3};
    // Tested again because the warning may have been hidden, or a check begun by Retry, during the
    // three seconds.
    if (warningShown_ && !checking_) StartCoroutine(CheckAgain());
  }
  retryTimerRunning_ = false;
}

// Returns as soon as the coroutine is started; the outcome shows later as a splash or a warning.
// The address is read from the preferences again, replacing whatever assetDownloadURL held.
void GameManager::LoadAssetBundleURL() {
  if (GameObject* tagged = player().FindWithTag("warning")) WarningPanel = Weak<GameObject>(*tagged);
  assetDownloadURL = PrefKeys::facepaint_url.Read(player().services().Get<PreferenceStore>());
  Log::Info(assetDownloadURL);
  if (!assetDownloadURL.empty()) {
    StartCoroutine(AssetBundleRoutine());
  } else {
    Log::Info("facepaint_url is not set");
    ReportError();
  }
}

Task GameManager::AssetBundleRoutine() {
  // Must finish before the download, which needs the manifest. Initialize reports no failure
  // itself; DownloadAssetBundle notices it as an absent manifest.
  co_await Initialize();
  co_await DownloadAssetBundle();
}

Task GameManager::Initialize() {
  Log::Info("Initializing.....");
  co_await AssetBundleManager::FindOrCreate(player()).InitializeFrom(assetDownloadURL);
}

Task GameManager::DownloadAssetBundle() {
  Log::Info("Downloading......");
  assetDownloadURL = PrefKeys::facepaint_url.Read(player().services().Get<PreferenceStore>());
  AssetBundleManager& manager = AssetBundleManager::FindOrCreate(player());
  if (!manager.Manifest()) {
    Log::Info("Manifest Error");
    ReportError();
    co_return;
  }
  BundleCache& cache = Facepaint::BundleCacheOf(player());
  while (!cache.Ready()) co_await NextFrame{};
  auto download = manager.DownloadBundle(cache, assetDownloadURL, assetBundleName);
  co_await download;
  if (!download->Succeeded()) {
    Log::Error("uwr error: " + download->error);
    // Not a dead end: the warning with its retry.
    ReportError();
    co_return;
  }
  asset_bundle = download->bundle;
  // Started as a coroutine of its own, so this task ends without waiting for the splash.
  StartCoroutine(LoadSplashImage());
}

// The name is taken by value because the coroutine keeps using it across its wait. The target is a
// reference and must outlive the load, which holds for the member _splash. With no bundle the
// target is left untouched.
Task GameManager::LoadSprite(std::string name, std::shared_ptr<Sprite>& into) {
  if (!asset_bundle) co_return;
  auto request = asset_bundle->LoadAssetAsync(player(), name, AssetType::Sprite);
  co_await request;
  into = request->sprite;
}

Task GameManager::LoadSplashImage() {
  const Facepaint::AspectRatio ratio = Facepaint::ComputeAspectRatio(player().screen().width, player().screen().height);
  Log::Info("Aspect ratio: " + std::to_string(ratio.n) + ":" + std::to_string(ratio.i));
  const Facepaint::SplashNames names = Facepaint::SplashNamesFor(ratio);
  co_await LoadSprite(names.first, _splash);
  std::string listing = "Size is :" + std::to_string(asset_bundle->GetAllAssetNames().size());
  Log::Info(listing);
  for (const std::string& n : asset_bundle->GetAllAssetNames()) Log::Info(n);
  Log::Info(_splash ? _splash->texture->name : std::string("null"));
  // The second name is tried only when the first gave no sprite: the same stem, with .jpg in place
  // of .png.
  if (!_splash) co_await LoadSprite(names.fallback, _splash);

  GameObject* splashObject = player().Find("SplashImage", IncludeInactive::Yes);
  // The load spans several frames, so the start scene may be gone by now. A missing sprite,
  // another active scene or no splash object all end in ReportError.
  if (_splash && player().scenes().ActiveScene().buildIndex == Build::kFacepaintStart && splashObject) {
    if (auto* image = splashObject->GetComponent<Image>()) image->sprite = _splash;
    if (Text* text = FirstText(*splashObject))
      text->text = PrefKeys::SplashText.Read(player().services().Get<PreferenceStore>());
    splashObject->SetActive(true);
    HideWarning();
    StartCoroutine(LoadNextScene());
    co_return;
  }
  Log::Info("ReportError");
  ReportError();
}

Task GameManager::LoadNextScene() {
  Log::Info("Loading Next Scene");
  // Keeps the splash on screen for two seconds before the permissions decide the next step.
  co_await WaitForSeconds{2};
  Log::Info("Finding splash object");
  if (GameObject* splashObject = player().Find("SplashImage")) splashObject->SetActive(false);
  Log::Info("Finding warning panel");
  if (GameObject* panel = WarningPanel.Get()) panel->SetActive(false);
  Log::Info("Before Config.Instance.ConfigModel.facepaint.showPopUpAlways");
  if (PermissionPairGranted(player())) {
    HideSplashCanvas();
  } else {
    Log::Info("Showing PopUp");
    ShowPopUp.Raise();
  }
}

// Opens the camera scene and does not touch the splash, which LoadNextScene has already hidden by
// the time it calls this.
void GameManager::HideSplashCanvas() {
  Log::Info("Loading next scene since all permission are given");
  player().scenes().LoadScene(Build::kFacepaintCamera);
}

void GameManager::ReportError() {
  // In the fan's language: the club's own text when it arrived, else face paint's.
  const Facepaint::FacepaintTexts& texts = Facepaint::FacepaintTextsFor(player());
  // An unreachable club gets the connection text even if an error text of its own is stored.
  ShowWarning(unreachable_ ? std::string(texts.connection)
                           : PrefKeys::ErrorText.Read(player().services().Get<PreferenceStore>(),
                                                      std::string(texts.somethingWrong)));
}

// Without a panel nothing changes: warningShown_ is not set, so neither the back key nor the retry
// timer is switched on.
void GameManager::ShowWarning(const std::string& message) {
  GameObject* panel = WarningPanel.Get();
  if (!panel) return;
  panel->SetActive(true);
  if (auto* group = panel->GetComponent<CanvasGroup>()) {
    group->alpha = 1;
    group->blocksRaycasts = true;
    group->interactable = true;
  }
  if (Text* text = FirstText(*panel)) text->text = message;
  warningShown_ = true;
  // The flag above must be set first, since the timer's loop tests it on entry. A timer still
  // waiting from an earlier warning is reused, so two never run side by side.
  if (!retryTimerRunning_) StartCoroutine(RetryWhileWarning());
}

void GameManager::HideWarning() {
  // Dropped before the panel lookup, so the timer and the back key stop even when the panel is
  // gone. The panel itself stays active, only transparent and closed to input.
  warningShown_ = false;
  GameObject* panel = WarningPanel.Get();
  if (!panel) return;
  if (auto* group = panel->GetComponent<CanvasGroup>()) {
    group->alpha = 0;
    group->blocksRaycasts = false;
    group->interactable = false;
  }
}

void GameManager::SetTeamID(const std::string& id) {
  Log::Info("Setting Team ID: " + id);
  teamID = id;
}


Task GameManager::FadeOutScreen(Weak<GameObject> cg, float time) { return Facepaint::FadeScreenAfter(*this, cg, time, 0); }
Task GameManager::FadeInScreen(Weak<GameObject> cg, float time) { return Facepaint::FadeScreenAfter(*this, cg, time, 1); }

// Ends the session: the stored address and scene id are reset and the bundle released before
// control goes to the host. The cache is cleared only if this session had loaded a bundle.
void GameManager::Back() {
  player().resources().UnloadUnused();
  PreferenceStore& prefs = player().services().Get<PreferenceStore>();
  PrefKeys::facepaint_url.Write(prefs, "");
  PrefKeys::scene_id.Write(prefs, -1);
  if (asset_bundle) {
    asset_bundle->Unload(AssetBundle::Objects::Unload);
    asset_bundle.reset();
    Facepaint::BundleCacheOf(player()).Clear();
  }
  QuitUnityAndroid();
}

void GameManager::QuitUnityAndroid() { HostHandOff(player(), Facepaint::kFacepaintDispatcherClass); }
