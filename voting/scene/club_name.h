// A label that shows the club's name from the club's document (the player's ClubLook, read
// once at start-up), in capitals; left empty when the document could not be had (the
// reading logs why). On the text object it fills.
#pragma once

#include "engine/core/component.h"

namespace MotmSubmodule {

class ClubNameLabel final : public Terrace::Component {
 protected:
  void Start() override;
};

}  // namespace MotmSubmodule
