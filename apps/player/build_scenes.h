// The build: every scene the player can load, by build index and name. Index 0 is the
// start scene, which waits for the host app's request.
#pragma once

namespace Terrace {

class Player;

void RegisterBuildScenes(Player& player);

}  // namespace Terrace
