// `PrimaryColorText`: colours the text element on its object with the club's primary
// colour, motm.primaryColors.text of the voting document, whenever the document arrives
// and each time it is enabled with one present. A colour that does not parse gives
// transparent black. A scene component with no state of its own.
#pragma once

#include "engine/core/component.h"

namespace MotmSubmodule {

class PrimaryColorText final : public Terrace::Component {
 protected:
  void OnEnable() override;
  void Start() override;

 private:
  void Apply();
};

}  // namespace MotmSubmodule
