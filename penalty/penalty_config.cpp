/*
 * Hands the text to the shared holder's parser, so parsing rules stay in one place.
 */
#include "penalty/penalty_config.h"

namespace Penalty {

std::optional<ConfigModel> ParseConfigModel(std::string_view text) { return Config::Parse(text); }

}  // namespace Penalty
