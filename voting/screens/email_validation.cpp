/*
 * Fills three entry fields from the preference store, checks them when the user presses Next and
 * writes them back before changing scene. ClickNext runs its checks in order, empty fields first,
 * then the address, then the store, and writes nothing until all have passed. The fields, the
 * values and the preference keys are matched by index alone, so their order has to stay the same.
 */
#include "voting/screens/email_validation.h"

#include <cctype>
#include <string>

#include "common/documents/languages.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"

using namespace Terrace;

namespace {

// The key each input field keeps its value under, in the fields' order.
constexpr std::array<const PrefKeys::StringKey*, 3> kFieldKeys = {
    &PrefKeys::janrain_email, &PrefKeys::janrain_firstname, &PrefKeys::janrain_lastname};

// The screen's messages in the club's languages.
const Terrace::Languages::PerLanguage<const char*> kEmptyFields{
    {"es", "Rellena los tres campos para continuar."},
    {"en", "Fill in all three fields to continue."},
    {"ca", "Omple els tres camps per continuar."},
    {"eu", "Bete hiru eremuak jarraitzeko."},
};
const Terrace::Languages::PerLanguage<const char*> kBadEmail{
    {"es", "Ese correo no parece válido. Escríbelo así: nombre@dominio.com"},
    {"en", "That e-mail does not look right. Write it like name@domain.com"},
    {"ca", "Aquest correu no sembla vàlid. Escriu-lo així: nom@domini.com"},
    {"eu", "Helbide hori ez dirudi zuzena. Idatzi honela: izena@domeinua.com"},
};

// Takes an unsigned byte because std::isalnum is undefined for negative values, which a plain char
// can hold for non-ASCII text.
bool IsLabelByte(unsigned char c) { return c >= 0x80 || std::isalnum(c) != 0; }

}  // namespace

bool EmailValidation::IsWellFormedEmail(std::string_view address) {
  if (address.empty() || address.size() > static_cast<size_t>(kEmailLimit)) return false;
  const size_t at = address.find('@');
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.' ||
      local.find("..") != std::string_view::npos)
    return false;
  for (const char ch : local) {
    const auto c = static_cast<unsigned char>(ch);
    // The first test covers the space as well as the control characters below it; bytes from 0x80
    // up pass, so a non-ASCII local part is accepted.
    if (c <= 0x20 || c == 0x7f || c == '"' || c == ',' || c == ';' || c == '<' || c == '>' || c == '(' || c == ')' ||
        c == '[' || c == ']' || c == '\\')
      return false;
  }
  // Dot-separated labels, at least two of them.
  size_t start = 0, labels = 0;
  std::string_view last;
  // The loop runs at start == size too, so that an empty domain or a trailing dot yields an empty
  // label and fails. For "ab." start reaches 3, the size; for "ab.cd" it goes 0, 3, 6 and the loop
  // ends after two labels.
  while (start <= domain.size()) {
    size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) dot = domain.size();
    const std::string_view label = domain.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char ch : label)
      if (!IsLabelByte(static_cast<unsigned char>(ch)) && ch != '-') return false;
    ++labels;
    last = label;
    start = dot + 1;
  }
  return labels >= 2 && last.size() >= 2;
}

void EmailValidation::Start() {
  if (Text* t = message.Get()) t->text.clear();
  const auto* prefs = player().services().Find<PreferenceStore>();
  if (!prefs) return;
  // Without a store the method has already returned, and the fields keep what the scene gave them.
  for (std::size_t i = 0; i < inputfields.size(); ++i)
    if (InputField* field = inputfields[i].Get()) field->SetValue(kFieldKeys[i]->Read(*prefs));
}

void EmailValidation::Update() {
  // The back key does what the screen's back control does.
  if (player().input().GetKeyUp(KeyCode::Escape)) Back();
}

void EmailValidation::Say(const Terrace::Languages::PerLanguage<const char*>& texts) {
  Text* t = message.Get();
  if (!t) return;
  const auto* prefs = player().services().Find<PreferenceStore>();
  // With no store the message still appears, in the key's fallback language.
  const std::string locale = prefs ? PrefKeys::feature_locale.Read(*prefs) : std::string(PrefKeys::feature_locale.fallback);
  t->text = texts.For(locale);
}

void EmailValidation::ClickNext() {
  std::array<std::string, 3> values;
  for (std::size_t i = 0; i < inputfields.size(); ++i) {
    const InputField* field = inputfields[i].Get();
    // A field missing from the scene counts as empty, so the user cannot move on without it.
    if (!field || field->Value().empty()) {
      Log::Info("empty fields");
      Say(kEmptyFields);
      return;
    }
    values[i] = field->Value();
  }
  if (!IsWellFormedEmail(values[0])) {
    Log::Info("invalid email");
    Say(kBadEmail);
    return;
  }
  auto* prefs = player().services().Find<PreferenceStore>();
  if (!prefs) {
    // Moving on would lose what the user typed.
    Log::Error("no preference store: the details are not stored");
    return;
  }
  for (std::size_t i = 0; i < values.size(); ++i) kFieldKeys[i]->Write(*prefs, values[i]);
  if (Text* t = message.Get()) t->text.clear();
  // Build index 0 is a valid target, so only a negative value means the next scene: from scene 2
  // that is scene 3.
  player().scenes().LoadScene(nextBuildIndex >= 0 ? nextBuildIndex : player().scenes().ActiveScene().buildIndex + 1);
}

void EmailValidation::Back() { player().scenes().LoadScene(player().scenes().ActiveScene().buildIndex - 1); }

void EmailValidation::CheckForJanrainEmail() {
  const auto* prefs = player().services().Find<PreferenceStore>();
  const std::string stored = prefs ? PrefKeys::janrain_email.Read(*prefs) : std::string();
  Log::Info(stored.empty() ? std::string("emailnotfound") : "janrainemail: " + stored);
}
