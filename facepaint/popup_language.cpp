/*
 * Picks the popup's and the app's texts for the stored locale whenever the voting configuration is
 * ready, then tells listeners.
 */
#include "facepaint/popup_language.h"

#include "common/documents/languages.h"
#include "common/documents/voting/voting_document.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"

using namespace Terrace;

namespace Facepaint {

std::string PopUpLanguage::CodeOf(const std::string& locale) { return Languages::CodeOf(locale); }

void PopUpLanguage::Start() {
  if (auto* prefs = player().services().Find<PreferenceStore>()) code_ = CodeOf(PrefKeys::feature_locale.Read(*prefs));
  Log::Info("Face paint language: " + code_);
  if (auto* config = parts.votingDocument.Get()) {
    Keep(config->ConfigReady.Subscribe([this] { Choose(); }));
    // The model may have been loaded before this component subscribed, so it is used at once.
    if (config->ConfigModel) Choose();
  }
}

void PopUpLanguage::Choose() {
  auto* config = parts.votingDocument.Get();
  if (!config || !config->ConfigModel) return;
  const MotmSubmodule::ConfigModel& m = config->Model();
  PopUpStrings = m.facepaint.popUp.strings.For(code_);
  AppStrings = m.motm.strings.For(code_);
  // Raised last, because Popup's handler reads both string sets straight away.
  LanguageStringsReady.Raise();
}

}  // namespace Facepaint
