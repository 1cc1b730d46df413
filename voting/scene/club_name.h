// A label that shows the club's name from the club's document (kClubDocumentPath on the
// content host), in capitals; empty until the document is in, and left empty (with a log
// line) when it cannot be read. On the text object it fills.
#pragma once

#include "engine/core/component.h"
#include "engine/core/task.h"

namespace MotmSubmodule {

class ClubNameLabel final : public Terrace::Component {
 protected:
  void Start() override;

 private:
  Terrace::Task Fetch();
};

}  // namespace MotmSubmodule
