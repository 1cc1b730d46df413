/*
 * Drives the onboarding sequence, the instruction page's exits and the loading screen's texts and
 * error panel. Onboarding and instruction end by raising events. The loading screen listens to the
 * fetcher, the dispatcher and the language manager: built-in texts come first, the document's
 * replace them, and a failure that blocks the start opens the panel. Retry closes the panel and
 * asks again, and a new failure event opens it once more. matchListIn_ and errorShown_ carry the
 * state between these handlers.
 */
#include "voting/screens/intro_screens.h"

#include "common/documents/languages.h"
#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/canvas_fade.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/host_handoff.h"
#include "host/preference_keys.h"
#include "platform/browser.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/screens/language_manager.h"

namespace MotmSubmodule {

using namespace Terrace;
namespace Keys = Terrace::PrefKeys;

namespace {

// The language code of feature_locale as these screens read it: no default.
std::string ScreenLanguage(Player& player) {
  // An unset locale is passed on as an empty string instead of the preference's own fallback;
  // LoadingScreen::Start relies on this to leave the scene's texts alone.
  const auto* prefs = player.services().Find<PreferenceStore>();
  return LanguageCode(prefs ? Keys::feature_locale.Read(*prefs, "") : std::string());
}

}  // namespace

void OnboardingScreen::Start() {
  if (Config* config = Config::Instance()) Keep(config->ConfigReady.Subscribe([this] { OnConfigReady(); }));
}

void OnboardingScreen::OnConfigReady() {
  // Called only from Config's own event, so the instance is used without a null test. Both picture
  // sets are chosen by language before either slot is filled.
  const Motm& motm = Config::Instance()->Model().motm;
  const std::string code = ScreenLanguage(player());
  const MultipleScreenAssets* splashSet = &motm.splashIn.For(code);
  const MultipleScreenAssets* instructionSet = &motm.instructionsIn.For(code);
  if (ServerLoadImage* s = splash.Get()) s->SetAssetUrl(*splashSet);
  if (ServerLoadImage* i = instructions.Get()) i->SetAssetUrl(*instructionSet);
}

void OnboardingScreen::HideSplash() { StartCoroutine(SplashSequence()); }

// Timeline: the splash stands for 3 s, then fades over 0.25 s while the 2 s instruction wait
// already runs, because the fade is started and not awaited. The whole sequence lasts about 5 s.
Task OnboardingScreen::SplashSequence() {
  co_await WaitForSeconds{kSplashSeconds};
  if (ServerLoadImage* s = splash.Get()) {
    if (RawImage* image = s->rawImage.Get()) {
      // Touches are released before the fade starts, so the fading splash does not block the page
      // under it.
      image->raycastTarget = false;
      Ui::FadeGraphic(*this, *image, 0, kSplashFadeSeconds);
    }
  }
  const Config* config = Config::Instance();
  // Without an active instruction page the screen starts hiding at 3 s. The sequence still runs
  // on, and OnClickNext raises HideScreen again at 5 s, so a handler must cope with a repeat.
  if (!config || !config->Model().motm.instructions.isActive) HideScreen.Raise();
  co_await WaitForSeconds{kInstructionSeconds};
  OnClickNext();
}

void OnboardingScreen::OnImageDownloadingDone(RawImage& rawImage, const std::string& url) {
  if (ImageDownloader* downloader = ImageDownloader::Instance())
    if (auto texture = downloader->Find(url)) rawImage.texture = texture;
}

void InstructionScreen::OnClickExitInstruction() {
  // Pending invokes of this component are dropped before the event, so a timeout scheduled through
  // Invoke cannot raise ExitInstruction again after a tap.
  CancelInvoke();
  ExitInstruction.Raise();
}

void InstructionScreen::OnClickSponsor(const std::string& url) {
  auto* browser = player().services().Find<BrowserService>();
  // Without a browser service the tap does nothing; a URL that fails to open is only logged.
  if (!browser) return;
  if (Status opened = browser->OpenURL(url); !opened) Log::Warning("Open URL: " + opened.ErrorText());
}

namespace {

// The views point at string literals, which live as long as the program, so the table holds no
// text of its own.
struct BuiltInLoadingTexts {
  std::string_view broken, connection, retry, exit;
  std::string_view loading, slowInternet;  // the loading screen's own texts
};

const Languages::PerLanguage<BuiltInLoadingTexts> kLoadingTexts{
    {"es",
     {"La votación no está disponible en este momento. Inténtalo de nuevo en unos minutos.",
      "No hemos podido conectar con el club. Comprueba tu conexión e inténtalo de nuevo.", "REINTENTAR", "SALIR",
      "Cargando...", "Internet lento o sin conexión. Por favor, comprueba tus ajustes de internet"}},
    {"ca",
     {"La votació no està disponible ara mateix. Torna-ho a provar d'aquí a uns minuts.",
      "No hem pogut connectar amb el club. Comprova la connexió i torna-ho a provar.", "REINTENTA", "SORTIR",
      "Carregant...", "Internet lent o sense connexió. Si us plau, comprova la configuració d'internet"}},
    {"eu",
     {"Bozketa ez dago erabilgarri une honetan. Saiatu berriro minutu batzuk barru.",
      "Ezin izan gara klubarekin konektatu. Egiaztatu konexioa eta saiatu berriro.", "SAIATU BERRIRO", "IRTEN",
      "Kargatzen...", "Internet motela edo konexiorik gabe. Mesedez, egiaztatu interneteko ezarpenak"}},
    {"en",
     {"Voting isn't available right now. Please try again in a few minutes.",
      "We couldn't reach the club. Check your connection and try again.", "TRY AGAIN", "EXIT",
      "Loading...", "Slow or no internet connection. Please, check your internet settings."}},
};

}  // namespace

void LoadingScreen::Start() {
  // Only the alpha is cleared; the text and its colour stay, and ShowInternetWarningMessage later
  // fades the alpha to 1.
  if (Text* warning = internetWarning.Get()) warning->color.w = 0;
  Invoke(&LoadingScreen::ShowInternetWarningMessage, kWarningDelaySeconds);
  const std::string code = ScreenLanguage(player());
  Text* loadingText = loading.Get();
  Text* warningText = internetWarning.Get();
  // Until the document's texts are in: the built-in ones (an unset locale keeps the scene's).
  if (!code.empty()) {
    const BuiltInLoadingTexts& texts = kLoadingTexts.For(code);
    if (loadingText) loadingText->text = std::string(texts.loading);
    if (warningText) warningText->text = std::string(texts.slowInternet);
  }
  if (LanguageManager* manager = parts.languages.Get()) {
    // The manager raises this event again every second, so the handler must stay cheap and
    // repeatable. It overwrites the built-in texts set above.
    Keep(manager->LanguageStringsReady.Subscribe([this] {
      const LanguageManager* m = parts.languages.Get();
      if (Text* l = loading.Get()) l->text = m->AppStrings.loading;
      if (Text* w = internetWarning.Get()) w->text = m->AppStrings.internetWarningMessage;
    }));
  }

  // A start that cannot go on says so; later failures leave what is on screen.
  if (DataFetcher* fetcher = parts.fetcher.Get()) {
    Keep(fetcher->ConfigFailed.Subscribe([this](const std::string&) { ShowError(LoadingTrouble::Offline); }));
    Keep(fetcher->MessageFailed.Subscribe([this](const std::string&) {
      // Only a failure before the first match list opens the panel. Once a list has arrived, a
      // failed refresh is ignored here and the fan keeps what is shown.
      if (!matchListIn_) ShowError(LoadingTrouble::NoMatchList);
    }));
  }
  if (DataDispatcher* dispatcher = parts.dispatcher.Get()) {
    Keep(dispatcher->ConfigRejected.Subscribe([this] { ShowError(LoadingTrouble::BrokenDocument); }));
    Keep(dispatcher->MessageRejected.Subscribe([this] {
      if (!matchListIn_) ShowError(LoadingTrouble::NoMatchList);
    }));
    // Either kind of match list counts as the first one. Nothing resets the flag, so it holds for
    // the life of this screen.
    Keep(dispatcher->TargetDataModelReceived.Subscribe([this](const TargetsDataModel&) { matchListIn_ = true; }));
    Keep(dispatcher->PotsDataModelReceived.Subscribe([this](const TargetsDataModel&) { matchListIn_ = true; }));
  }
}

std::string LoadingScreen::Language() const {
  // The manager's code comes first so the panel matches the other voting texts. Without a manager
  // the preference is read with its own fallback, unlike ScreenLanguage, so the panel gets a
  // language even for an unset locale.
  if (const LanguageManager* manager = parts.languages.Get()) return manager->Code();
  const auto* prefs = player().services().Find<PreferenceStore>();
  return LanguageCode(prefs ? Keys::feature_locale.Read(*prefs) : std::string(Keys::feature_locale.fallback));
}


LoadingErrorTexts LoadingScreen::BuiltInTexts(LoadingTrouble trouble, std::string_view code) {
  const BuiltInLoadingTexts& t = kLoadingTexts.For(code);
  // Offline and NoMatchList share the connection text; only BrokenDocument says that voting is
  // unavailable.
  return {std::string(trouble == LoadingTrouble::BrokenDocument ? t.broken : t.connection), std::string(t.retry),
          std::string(t.exit)};
}

void LoadingScreen::ShowError(LoadingTrouble trouble) {
  LoadingErrorTexts texts = BuiltInTexts(trouble, Language());
  // Once the document is in, its own connection text in the fan's language.
  if (trouble == LoadingTrouble::NoMatchList)
    if (const LanguageManager* m = parts.languages.Get(); m && !m->AppStrings.internetWarningMessage.empty())
      texts.message = m->AppStrings.internetWarningMessage;
  if (Text* t = errorMessage.Get()) t->text = texts.message;
  if (Text* t = retryLabel.Get()) t->text = texts.retry;
  if (Text* t = exitLabel.Get()) t->text = texts.exit;
  errorShown_ = true;
  if (CanvasGroup* panel = errorPanel.Get()) Ui::FadeGroup(*this, *panel, 1, kErrorFadeSeconds, GroupInput::Accept);
}

void LoadingScreen::OnClickRetry() {
  // The flag is cleared before anything is requested, so a second tap during the 0.25 s fade does
  // not send a second request. ShowError sets it again if the retry fails.
  if (!errorShown_) return;
  errorShown_ = false;
  if (CanvasGroup* panel = errorPanel.Get()) Ui::FadeGroup(*this, *panel, 0, kErrorFadeSeconds, GroupInput::Ignore);
  DataFetcher* fetcher = parts.fetcher.Get();
  if (!fetcher) return;
  const Config* config = Config::Instance();
  // With no document loaded, the document itself is requested; otherwise only the data is
  // refreshed, as after NoMatchList.
  if (!config || !config->ConfigModel) fetcher->GetCongif.Raise();
  else fetcher->RefreshData();
}

void LoadingScreen::OnClickExit() { HostHandOff(player(), kVotingDispatcherActivity); }

void LoadingScreen::ShowInternetWarningMessage() {
  if (Text* warning = internetWarning.Get()) Ui::FadeGraphic(*this, *warning, 1, 0.5f);
}

}  // namespace MotmSubmodule
