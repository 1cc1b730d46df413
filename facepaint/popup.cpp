/*
 * Runs the start-up popup and the camera scene's permission panel. Popup fetches the voting
 * configuration, publishes it to the shared document, and takes its colour and texts from the
 * events of the document and the language component. Accepting leads to the permission request and
 * then hides the splash; declining writes the preferences and returns to the host. The two classes
 * meet in one stored preference: Popup writes the camera permission text and CameraPermission
 * shows it.
 */
#include "facepaint/popup.h"

#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/html_color.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "facepaint/facepaint_services.h"
#include "facepaint/game_manager.h"
#include "facepaint/popup_language.h"
#include "host/host_handoff.h"
#include "host/preference_keys.h"
#include "platform/browser.h"
#include "platform/http/http_client.h"
#include "platform/permissions.h"
#include "platform/settings.h"

using namespace Terrace;

namespace {

// Empty without Settings, in which case the configuration address is just the path.
std::string ContentHost(Player& player) {
  const Settings* s = player.services().Find<Settings>();
  return s ? s->contentHost : std::string();
}

CanvasGroup* GroupOf(const Weak<GameObject>& o) { return o.Get() ? o.Get()->GetComponent<CanvasGroup>() : nullptr; }

}  // namespace

void Popup::Start() {
  PreferenceStore& prefs = player().services().Get<PreferenceStore>();
  configURL = prefs.GetString(PrefKeys::unity_config.name, ContentHost(player()) + std::string(PrefKeys::kVotingConfigPath));
  // The default above covers only a missing preference; one stored as an empty string is replaced
  // here.
  if (configURL.empty()) configURL = ContentHost(player()) + std::string(PrefKeys::kVotingConfigPath);
  GetConfig();
  if (auto* config = parts.votingDocument.Get())
    Keep(config->ConfigReady.Subscribe([this, config] {
      if (Image* button = yesButton.Get()) {
        // A colour that cannot be parsed becomes zero in all four parts, alpha included, so the
        // button's image turns fully transparent.
        auto color = ParseHtmlColor(config->Model().facepaint.popUp.popUpButtonColor);
        button->color = color ? *color : Vector4{0, 0, 0, 0};
      }
    }));
  if (auto* language = parts.language.Get())
    Keep(language->LanguageStringsReady.Subscribe([this, language] {
      const auto& texts = language->PopUpStrings;
      auto set = [](const Weak<Text>& label, const std::string& text) {
        if (Text* t = label.Get()) t->text = text;
      };
      set(title, texts.title);
      set(subHeader, texts.subHeader);
      set(subFooter, texts.subFooter);
      set(camera, texts.photoText);
      set(storage, texts.storageText);
      set(yes, texts.accept);
      // Stored, not shown: the CameraPermission panel reads it back from the preferences.
      PrefKeys::cameraPermissions.Write(player().services().Get<PreferenceStore>(),
                                        language->AppStrings.cameraPermission);
    }));
  if (GameManager* session = parts.session.Get()) Keep(session->ShowPopUp.Subscribe([this] { ShowPopUp(); }));
}

// Returns at once; the reply is handled in the callback. Without an HTTP client, or after a failed
// request, nothing is published.
void Popup::GetConfig() {
  Log::Info("Getting Config");
  auto* http = player().services().Find<HttpClient>();
  if (!http) return;
  auto op = http->Send(HttpRequest::Get(configURL));
  auto alive = LifetimeToken();
  op->OnDone([this, alive](HttpOperation& done) {
    // The popup may be destroyed before the reply comes, so the token is tested before any member
    // is used.
    if (alive.expired()) return;
    if (done.Failed()) {
      Log::Info("WWW Error: " + done.FailureText());
      return;
    }
    Log::Info("WWW Ok!: " + done.Response()->body);
    OnConfigReceived(done.Response()->body);
  });
}

void Popup::OnConfigReceived(const std::string& message) {
  auto* config = parts.votingDocument.Get();
  // A missing document and a text it does not accept end in the same log line.
  if (!config || !config->PublishText(message)) Log::Info("Model is null");
}

// Works through the canvas group only and leaves the object's active flag as it is.
void Popup::ShowPopUp() {
  Log::Info("PopUp active");
  if (CanvasGroup* group = GroupOf(popUpGo)) {
    group->alpha = 1;
    group->interactable = true;
    group->blocksRaycasts = true;
  }
}

void Popup::GDPR(bool accept) {
  // Hidden before the permission request, which blocks.
  if (GameObject* go = popUpGo.Get()) go->SetActive(false);
  if (accept) CheckAndroidPermissions();
  else Back();
}

void Popup::CheckAndroidPermissions() {
  const std::string_view pair[] = {kStoragePermission, kCameraPermission};
  Facepaint::PermissionsOf(player()).Request(pair);  // blocks until the user has answered
  // Runs whatever the user answered; a refusal is picked up by the CameraPermission panel.
  if (GameManager* session = parts.session.Get()) session->HideSplashCanvas();
}

void Popup::OnClickPrivacy() {
  auto* config = parts.votingDocument.Get();
  auto* browser = player().services().Find<BrowserService>();
  // The model is checked before Model() is read, as the link may be pressed before a configuration
  // has arrived.
  if (!config || !config->ConfigModel || !browser) return;
  (void)browser->OpenURL(config->Model().facepaint.popUp.privacyLink);
}

// Decides only whether the popup is needed. With showPopUpAlways set it appears even if both
// permissions are granted; otherwise it appears only while the pair is not granted.
void Popup::LoadNextScene() {
  auto* config = parts.votingDocument.Get();
  const bool always = config && config->Model().facepaint.showPopUpAlways;
  if (!always && GameManager::PermissionPairGranted(player())) return;
  ShowPopUp();
}

void Popup::Back() {
  PreferenceStore& prefs = player().services().Get<PreferenceStore>();
  PrefKeys::scene_id.Write(prefs, -1);
  PrefKeys::facepaint_url.Write(prefs, "");
  player().resources().UnloadUnused();
  Log::Info("ANDROID QUIT");
  QuitUnityAndroid();
}

void Popup::QuitUnityAndroid() { HostHandOff(player(), Facepaint::kFacepaintDispatcherClass); }

// Asks again at every fixed step, so a permission granted elsewhere removes the panel without an
// event.
void CameraPermission::FixedUpdate() {
  CanvasGroup* group = cg.Get();
  if (!group) return;
  // Hidden, the panel lets every touch through to the camera screen's controls; shown,
  // it covers them.
  const bool granted = GameManager::PermissionPairGranted(player());
  group->alpha = granted ? 0 : 1;
  group->blocksRaycasts = !granted;
  group->interactable = !granted;
  if (granted) return;
  if (Text* label = cameraPermission.Get())
    label->text = PrefKeys::cameraPermissions.Read(player().services().Get<PreferenceStore>());
  // The label is read anew on each step, so a text stored later still shows up.
  Log::Info("Some permission(s) are not granted...");
}
