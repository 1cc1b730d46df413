/*
 * Parses the game's document and picks one player's texts, joining the stored language with the
 * document if it has arrived.
 */
#include "penalty/penalty_config.h"

#include "engine/core/player.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"

namespace Penalty {

std::optional<ConfigModel> ParseConfigModel(std::string_view text) { return Config::Parse(text); }

PenaltyTexts CurrentTexts(Terrace::Player& player) {
  const auto* prefs = player.services().Find<Terrace::PreferenceStore>();
  const std::string locale =
      prefs ? Terrace::PrefKeys::feature_locale.Read(*prefs) : std::string(Terrace::PrefKeys::feature_locale.fallback);
  const Config* config = Config::Instance();
  // Null until the document has been parsed, which makes TextsFor return the built-in texts.
  return TextsFor(locale, config && config->ConfigModel ? &config->ConfigModel->penalty.texts : nullptr);
}

}  // namespace Penalty
