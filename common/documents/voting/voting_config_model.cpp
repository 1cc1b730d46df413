/*
 * Parses and writes the whole voting document through its record bindings; neither function keeps
 * any state.
 */
#include "common/documents/voting/voting_config_model.h"

namespace MotmSubmodule {

std::optional<ConfigModel> ParseConfigModel(std::string_view text) { return Terrace::Json::Parse<ConfigModel>(text); }

std::string WriteConfigModel(const ConfigModel& model) { return Terrace::Json::Write(model); }

}  // namespace MotmSubmodule
