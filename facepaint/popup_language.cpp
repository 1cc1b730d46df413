#include "facepaint/popup_language.h"

#include "common/documents/voting/voting_document.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"

using namespace Terrace;

namespace Facepaint {

namespace {
PopUpLanguage*& instance() { return PlayerLocal<struct PopUpLanguageInstanceKey, PopUpLanguage*>(); }
}  // namespace

PopUpLanguage* PopUpLanguage::Instance() { return instance(); }

void PopUpLanguage::Awake() {
  if (!instance()) instance() = this;
}

void PopUpLanguage::OnDestroy() {
  if (instance() == this) instance() = nullptr;
}

std::string PopUpLanguage::CodeOf(const std::string& locale) { return locale.substr(0, locale.find('-')); }

void PopUpLanguage::Start() {
  if (auto* prefs = player().services().Find<PreferenceStore>()) code_ = CodeOf(PrefKeys::feature_locale.Read(*prefs));
  Log::Info("Face paint language: " + code_);
  if (auto* config = MotmSubmodule::Config::Instance()) {
    Keep(config->ConfigReady.Subscribe([this] { Choose(); }));
    if (config->ConfigModel) Choose();
  }
}

void PopUpLanguage::Choose() {
  auto* config = MotmSubmodule::Config::Instance();
  if (!config || !config->ConfigModel) return;
  const MotmSubmodule::ConfigModel& m = config->Model();
  if (code_ == "ca") {
    PopUpStrings = m.facepaint.popUp.ca, AppStrings = m.motm.ca;
  } else if (code_ == "eu") {
    PopUpStrings = m.facepaint.popUp.eu, AppStrings = m.motm.eu;
  } else if (code_ == "en") {
    PopUpStrings = m.facepaint.popUp.en, AppStrings = m.motm.en;
  } else {
    PopUpStrings = m.facepaint.popUp.es, AppStrings = m.motm.es;
  }
  LanguageStringsReady.Raise();
}

}  // namespace Facepaint
