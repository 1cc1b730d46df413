#include "voting/screens/email_validation.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"

using namespace Terrace;

namespace {

// The key each input field keeps its value under, in the fields' order.
constexpr std::array<const PrefKeys::StringKey*, 3> kFieldKeys = {
    &PrefKeys::janrain_email, &PrefKeys::janrain_firstname, &PrefKeys::janrain_lastname};

}  // namespace

void EmailValidation::Start() {
  const auto* prefs = player().services().Find<PreferenceStore>();
  if (!prefs) return;
  for (std::size_t i = 0; i < inputfields.size(); ++i)
    if (InputField* field = inputfields[i].Get()) field->SetValue(kFieldKeys[i]->Read(*prefs));
}

void EmailValidation::ClickNext() {
  std::array<std::string, 3> values;
  for (std::size_t i = 0; i < inputfields.size(); ++i) {
    const InputField* field = inputfields[i].Get();
    if (!field || field->Value().empty()) {
      Log::Info("empty fields");
      return;
    }
    values[i] = field->Value();
  }
  auto* prefs = player().services().Find<PreferenceStore>();
  if (!prefs) {
    // Moving on would lose what the user typed.
    Log::Error("no preference store: the details are not stored");
    return;
  }
  for (std::size_t i = 0; i < values.size(); ++i) kFieldKeys[i]->Write(*prefs, values[i]);
  player().scenes().LoadScene(player().scenes().ActiveScene().buildIndex + 1);
}

void EmailValidation::Back() { player().scenes().LoadScene(player().scenes().ActiveScene().buildIndex - 1); }

void EmailValidation::CheckForJanrainEmail() {
  const auto* prefs = player().services().Find<PreferenceStore>();
  const std::string stored = prefs ? PrefKeys::janrain_email.Read(*prefs) : std::string();
  Log::Info(stored.empty() ? std::string("emailnotfound") : "janrainemail: " + stored);
}
