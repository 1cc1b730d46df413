#include "penalty/penalty_config.h"

namespace Penalty {

std::optional<ConfigModel> ParseConfigModel(std::string_view text) { return Terrace::Json::Parse<ConfigModel>(text); }

const ::Penalty::ConfigModel& Config::Model() const {
  static const ::Penalty::ConfigModel empty{};
  return ConfigModel ? *ConfigModel : empty;
}

}  // namespace Penalty
