// The AR portal's scene, built in code: the document holder, image downloader,
// analytics bridge and mediator; the AR camera over the session's camera picture; the
// doorway (stone rim, door, decoration, the stencil plane, the trigger volume), the
// skydome and the opening effect; the hotspot panel's template; the screens.
#pragma once

namespace Terrace {
class Player;
}

namespace ARPortalSubmodule {

void BuildPortalScene(Terrace::Player& player);

}  // namespace ARPortalSubmodule
