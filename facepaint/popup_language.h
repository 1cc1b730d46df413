// Face paint's own reading of the popup's texts in the shared voting document: by the
// host's `feature_locale` (the part before the first "-"), the `facepaint.popUp.<lang>`
// block and the voting `motm.<lang>` block (for the camera-permission line), Spanish for
// any code but es, ca, eu and en (compared exactly). Not the voting feature's language
// manager, which face paint never includes. A component of the face paint start scene;
// it reads the voting holder that scene owns (its FacepaintParts' votingDocument).
#pragma once

#include <string>

#include "common/documents/voting/voting_config_model.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "facepaint/facepaint_parts.h"

namespace Facepaint {

class PopUpLanguage : public Terrace::Component {
 public:
  FacepaintParts parts;  // handed over by the scene builder

  // The chosen blocks; empty until the document is ready.
  MotmSubmodule::PopUpStrings PopUpStrings;
  MotmSubmodule::appStrings AppStrings;
  // Raised when the texts are chosen (each time the document is published).
  Terrace::Event<> LanguageStringsReady;

  // The language code of a locale ("ca-ES" gives "ca", "en" gives "en").
  static std::string CodeOf(const std::string& locale);

 protected:
  void Start() override;

 private:
  void Choose();
  std::string code_;
};

}  // namespace Facepaint
