// What a frame draws, independent of the backend: the cameras of the player's active
// objects in drawing order and, per camera, the draws it sees in drawing order (render
// queue; opaque by sorting order; transparent by sorting order, then back to front).
// Functions over the Player; they keep nothing.
#pragma once

#include <vector>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/render_component.h"

namespace Terrace {

class Player;

// Active and enabled cameras by ascending depth (creation order among equal depths).
std::vector<Camera*> CollectCameras(Player& player);
// Everything `camera` draws this frame, sorted for drawing.
std::vector<DrawItem> CollectDraws(Player& player, const Camera& camera);
// The first active and enabled light, or nullptr.
Light* FindMainLight(Player& player);

}  // namespace Terrace
