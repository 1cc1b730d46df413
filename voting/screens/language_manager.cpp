/*
 * Chooses the document's texts for the stored language and pushes them to text elements by event.
 * The manager fixes the language code in Start, copies the matching blocks when the document is
 * ready, then raises LanguageStringsReady at once and every second after. Pickers read the
 * manager's copy on each raise, while PrimaryColorText takes its colour straight from the
 * document.
 */
#include "voting/screens/language_manager.h"
#include "voting/screens/primary_color_text.h"

#include "common/documents/languages.h"
#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/html_color.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/preference_keys.h"

namespace MotmSubmodule {

using namespace Terrace;
namespace Keys = Terrace::PrefKeys;

std::string LanguageCode(std::string_view locale) { return Languages::CodeOf(locale); }

const appStrings& LanguageManager::AppStringsFor(const ConfigModel& document, std::string_view code) {
  return document.motm.strings.For(code);
}

const MotmSubmodule::PopUpStrings& LanguageManager::PopUpStringsFor(const ConfigModel& document, std::string_view code) {
  return document.facepaint.popUp.strings.For(code);
}

void LanguageManager::Start() {
  const auto* prefs = player().services().Find<PreferenceStore>();
  // Read once: a locale changed later is not noticed by this instance. An unset locale or a
  // missing store gives the preference's fallback.
  code_ = LanguageCode(prefs ? Keys::feature_locale.Read(*prefs) : std::string(Keys::feature_locale.fallback));
  Log::Info(code_);
  Config* config = Config::Instance();
  if (!config) {
    Log::Info("Config Null");
    return;
  }
  Keep(config->ConfigReady.Subscribe([this] { OnConfigReady(); }));
}

void LanguageManager::OnConfigReady() {
  const ConfigModel& document = Config::Instance()->Model();
  // Both blocks are filled before the event, because its handlers read them straight away.
  AppStrings = AppStringsFor(document, code_);
  PopUpStrings = PopUpStringsFor(document, code_);
  LanguageStringsReady.Raise();
  // Cancelling first keeps a single timer running if ConfigReady is raised again.
  CancelInvoke(&LanguageManager::RefreshLanguage);
  InvokeRepeating(&LanguageManager::RefreshLanguage, 1, 1);
}

const std::string* LanguagePicker::TextFor(const appStrings& strings, Lang key) {
  switch (key) {
    case Lang::at: return &strings.at;
    case Lang::didNotPredict: return &strings.didNotPredict;
    case Lang::confirmationWindowMessage: return &strings.confirmationWindowMessage;
    default: return nullptr;
  }
}

void LanguagePicker::Start() {
  text_ = GetComponent<Text>();
  LanguageManager* manager = parts.languages.Get();
  if (!manager) return;
  Keep(manager->LanguageStringsReady.Subscribe([this] {
    Text* text = text_.Get();
    LanguageManager* m = parts.languages.Get();
    if (!text || !m) return;
    // A key without a text here keeps what the scene authored.
    if (const std::string* chosen = TextFor(m->AppStrings, currentField)) text->text = *chosen;
  }));
}

void PrimaryColorText::Start() {
  if (Config* config = Config::Instance()) Keep(config->ConfigReady.Subscribe([this] { Apply(); }));
}

void PrimaryColorText::OnEnable() {
  // Covers an element enabled after the document came in; Start's subscription covers one that is
  // waiting for it.
  if (Config* config = Config::Instance(); config && config->ConfigModel) Apply();
}

void PrimaryColorText::Apply() {
  Config* config = Config::Instance();
  Text* text = GetComponent<Text>();
  if (!config || !text) return;
  // A colour that does not parse becomes fully transparent, so the text is invisible.
  text->color = ParseHtmlColor(config->Model().motm.primaryColors.text).value_or(Vector4{0, 0, 0, 0});
}

}  // namespace MotmSubmodule
