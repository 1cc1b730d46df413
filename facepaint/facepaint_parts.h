// Face paint as its own parts see each other: weak handles to the session, and to the
// parts of the scene being built that others call. Each scene builder fills one and hands
// it to its parts (`parts`); a handle reads as empty when that part is missing or gone
// (the start scene's document holder and texts once the camera scene is up). It owns
// nothing.
//
// The session (GameManager) is the one part that outlives a scene: the start scene makes
// it and it stays for the feature's later scenes, so each builder takes the session that
// is running. Calls go down and news goes up: the session raises ShowPopUp for the popup,
// the texts raise LanguageStringsReady, the document holder ConfigReady; the popup calls
// the session, the catalogue hands its designs to the swapper.
#pragma once

#include "common/documents/voting/voting_document.h"
#include "engine/core/handle.h"

class GameManager;

namespace Facepaint {

class ARFaceSwapper;
class PopUpLanguage;

struct FacepaintParts {
  Terrace::Weak<GameManager> session;
  // The start scene: the voting document's holder (its face paint block) and the popup's texts.
  Terrace::Weak<MotmSubmodule::Config> votingDocument;
  Terrace::Weak<PopUpLanguage> language;
  // The camera scene: what wears the designs on the face.
  Terrace::Weak<ARFaceSwapper> swapper;
};

}  // namespace Facepaint
