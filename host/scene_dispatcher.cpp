#include "host/scene_dispatcher.h"

#include "common/documents/xml_document.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "host/preference_keys.h"
#include "platform/http/http_client.h"
#include "platform/preference_store.h"
#include "platform/settings.h"

namespace Terrace {

namespace {
constexpr const char* kLoading = "Cargando...";
constexpr const char* kLanguageError = "Error! Please try again later!";
constexpr const char* kCameraPermissionError =
    "Parece que no tenemos permiso para acceder a tu cámara.Vaya a la configuración de su dispositivo para "
    "habilitar el acceso a la cámara";
}  // namespace

PreferenceStore& SceneDispatcher::Prefs() const { return player().services().Get<PreferenceStore>(); }

void SceneDispatcher::SetErrorText(const std::string& text) {
  if (Text* t = errorText.Get()) t->text = text;
}

void SceneDispatcher::ShowWarningPanel() {
  if (CanvasGroup* g = WarningPanel.Get()) g->alpha = 1;
}

// A languageURL that is already set wins; otherwise it is the content host followed by the
// document path, or the path alone when there are no Settings.
void SceneDispatcher::Awake() {
  if (languageURL.empty()) {
    const Settings* settings = player().services().Find<Settings>();
    languageURL = (settings ? settings->contentHost : std::string()) + std::string(PrefKeys::kLanguageDocumentPath);
  }
}

void SceneDispatcher::OnEnable() {
  SetErrorText(kLoading);
  EnteredAgain();
}

// The host shows the player again with a new request while the start scene still runs
// (it stayed loaded behind the club app): the same clean-up as on entering the scene.
void SceneDispatcher::OnApplicationPause(bool paused) {
  if (!paused) EnteredAgain();
}

// Resetting the flag to -1 makes the clean-up run once per entry, although both OnEnable and a
// resume call this.
void SceneDispatcher::EnteredAgain() {
  PreferenceStore& prefs = Prefs();
  if (PrefKeys::from_unity.Read(prefs) == 1) {
    Log::Info("Calling Loading screen from Unity");
    PrefKeys::from_unity.Write(prefs, -1);
    // The face paint objects outlive its scenes; entering the player again clears them.
    if (GameObject* manager = player().Find("AssetBundleManager", IncludeInactive::Yes)) player().Destroy(*manager);
    if (GameObject* manager = player().Find("GameManager", IncludeInactive::Yes)) player().Destroy(*manager);
  }
}

void SceneDispatcher::Start() {
  StartCoroutine(LoadLanguageTextsFromURL());  // its work is done before it first waits
  PreferenceStore& prefs = Prefs();
  // The language texts are already in the preferences here, so a feature opened by the dispatch
  // below can read them.
  sceneId = PrefKeys::scene_id.Read(prefs);
  for (const auto& record : sceneConfigurations) {
    if (record.scene_id == sceneId) {
      checkCameraPermission = record.CheckCameraPermission;
      break;
    }
  }
  if (!checkCameraPermission) {
    sceneId = PrefKeys::scene_id.Read(prefs);
    dispatchSceneTo(sceneId);
  }
  sceneId = PrefKeys::scene_id.Read(prefs);
  dispatchSceneTo(sceneId);
}

void SceneDispatcher::Update() { dispatchSceneTo(PrefKeys::scene_id.Read(Prefs())); }

void SceneDispatcher::dispatchSceneTo(int id) {
  // Taken by reference because DispatchSceneTo lowers the record's remaining time; a copy would
  // start from the full delay every frame and never reach the load. With duplicate ids the first
  // record wins.
  for (auto& record : sceneConfigurations) {
    if (record.scene_id == id) {
      record.DispatchSceneTo(player());
      return;
    }
  }
  SetErrorText(kLoading);
  ShowWarningPanel();
}

void SceneDispatcher::LoadScene(int sceneID) { PrefKeys::scene_id.Write(Prefs(), sceneID); }

// Ends in player().Quit() by way of Quit and exitUnity; scene_id is left as it is.
void SceneDispatcher::Back() {
  player().resources().UnloadUnused();
  Quit();
}

void SceneDispatcher::Quit() {
  Log::Info("Quitting Unity");
  exitUnity();
}

void SceneDispatcher::exitUnity() {
  Log::Info("Calling Exit Unity");
  player().Quit();
}

void SceneDispatcher::OnPermissionError(bool setActive) {
  SetErrorText(kCameraPermissionError);
  if (GameObject* screen = errorScreen.Get()) screen->SetActive(setActive);
}

// The longest face paint text taken from the language document (bytes of UTF-8).
constexpr size_t kMaxLanguageTextBytes = 64 * 1024;

Task SceneDispatcher::LoadLanguageTextsFromURL() {
  PreferenceStore& prefs = Prefs();
  std::string locale = PrefKeys::facepaint_locale.Read(prefs);
  if (locale.empty()) locale = GetLocaleCode(player());
  const std::string language = locale.substr(0, locale.find('_'));

  bool loaded = false;
  if (HttpClient* http = player().services().Find<HttpClient>()) {
    // A blocking load inside the task's first step, as on a device; where nothing may
    // block (a browser page) the task waits for the request instead.
    Result<HttpResponse> response = Error{"not sent"};
    if (http->CanBlock()) {
      response = http->SendBlocking(HttpRequest::Get(languageURL));
    } else {
      auto sent = co_await http->Send(HttpRequest::Get(languageURL));
      response = sent->Outcome();
    }
    if (!HttpFailed(response)) {
      auto document = XmlDocument::Load(response.Value().Text());
      if (!document) Log::Error("Language document: " + document.ErrorText());
      if (document) {
        loaded = true;
        for (const XmlNode& element : document.Value().Root().SelectNodes("Languages/Language")) {
          if (element.Attribute("Code") != language) continue;
          // A text longer than any screen shows is a broken document, not a preference value.
          for (const PrefKeys::StringKey* key : PrefKeys::kLanguageTexts) {
            const size_t length = element.Attribute(key->name).size();
            if (length <= kMaxLanguageTextBytes) continue;
            Log::Error("Language document: " + std::string(key->name) + " is " + std::to_string(length) +
                       " bytes long, more than " + std::to_string(kMaxLanguageTextBytes));
            loaded = false;
          }
          if (!loaded) break;
          for (const PrefKeys::StringKey* key : PrefKeys::kLanguageTexts)
            key->Write(prefs, element.Attribute(key->name));
          if (auto saved = prefs.Save(); !saved) Log::Error("cannot save the preferences: " + saved.ErrorText());
        }
      }
    }
  }
  if (!loaded) {
    SetErrorText(PrefKeys::ErrorText.Read(prefs, kLanguageError));
    if (CanvasGroup* g = WarningPanel.Get()) {
      g->alpha = 1;
      g->interactable = true;
      g->blocksRaycasts = true;
    }
    Log::Info("Error parsing Language XML");
  }
  co_await NextFrame{};
}

}  // namespace Terrace
