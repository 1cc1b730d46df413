// The scenes this layer builds: the start scene (build index 0) with the global
// dispatcher and its table of feature scenes, and the placeholder shown for a feature
// that this build does not have yet, which offers the way back to the host.
#pragma once

#include <string>

namespace Terrace {

class Player;

void BuildStartScene(Player& player);
void BuildPlaceholderScene(Player& player, const std::string& featureTitle);

}  // namespace Terrace
