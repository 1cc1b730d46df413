// What a frame draws, independent of the backend: the cameras of the player's active
// objects in drawing order and, per camera, the draws it sees in drawing order (render
// queue; opaque by sorting order; transparent by sorting order, then back to front).
// A renderer keeps one FrameCollection and collects into it every frame: once its lists
// have grown to the scene's size, a frame's collection allocates nothing.
#pragma once

#include <vector>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/render_component.h"

namespace Terrace {

class Player;

class FrameCollection {
 public:
  // Active and enabled cameras by ascending depth (creation order among equal depths);
  // valid until the next call.
  const std::vector<Camera*>& CollectCameras(Player& player);
  // Everything `camera` draws this frame, sorted for drawing; valid until the next call.
  const std::vector<DrawItem>& CollectDraws(Player& player, const Camera& camera);
  // Lets go of the last draws' meshes and materials (keeping the storage), once drawn.
  void ReleaseDraws();

 private:
  struct Key {
    int queue;
    int order;
    float distance;
    uint32_t index;  // in scratch_: the collection order, which breaks ties
  };
  std::vector<Camera*> cameras_;
  std::vector<Key> keys_;
  std::vector<DrawItem> scratch_;
  std::vector<DrawItem> draws_;
};

// Fresh lists, for tools and tests (a renderer keeps a FrameCollection instead).
std::vector<Camera*> CollectCameras(Player& player);
std::vector<DrawItem> CollectDraws(Player& player, const Camera& camera);
// The first active and enabled light, or nullptr.
Light* FindMainLight(Player& player);

}  // namespace Terrace
