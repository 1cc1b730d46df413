// `MotmSubmodule::Config`: the voting scene's document holder. It keeps the parsed
// voting document and raises ConfigReady after each successful parse; the data
// dispatcher fills it, every other voting component reads it in its ConfigReady
// handler. The first one created is Instance(); a second stays inert.
#pragma once

#include <optional>

#include "common/documents/voting/voting_config_model.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/single_instance.h"

namespace MotmSubmodule {

class Config final : public Terrace::Component, public Terrace::SingleInstance<Config> {
 public:
  // The parsed document; empty until the first successful parse, then replaced wholesale.
  std::optional<::MotmSubmodule::ConfigModel> ConfigModel;
  // Raised after each successful parse, with ConfigModel set; subscribers in order.
  Terrace::Event<> ConfigReady;

  // The document, or a default one before it arrived (readers never see a null).
  const ::MotmSubmodule::ConfigModel& Model() const;
};

}  // namespace MotmSubmodule
