/*
 * Gathers cameras, draws and the main light from the player's objects and puts them in drawing
 * order. CollectDraws asks each visible RenderComponent for its items, attaches sort keys, sorts,
 * and returns the bare items.
 */
#include "engine/render/render_scene.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/player.h"

namespace Terrace {

std::vector<Camera*> CollectCameras(Player& player) {
  std::vector<Camera*> cameras;
  for (Camera* c : player.FindObjectsOfType<Camera>())
    if (c->IsActiveAndEnabled()) cameras.push_back(c);
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return cameras;
}

std::vector<DrawItem> CollectDraws(Player& player, const Camera& camera) {
  struct Keyed {
    DrawItem item;
    int queue;
    int order;
    float distance;
  };
  std::vector<Keyed> keyed;
  std::vector<DrawItem> scratch;
  const Vector3 eye = camera.transform().Position();
  const Vector3 forward = camera.transform().Forward();
  for (RenderComponent* r : player.FindObjectsOfType<RenderComponent>()) {
    if (!r->IsActiveAndEnabled() || camera.CullsLayer(r->gameObject().layer)) continue;
    scratch.clear();
    r->CollectDraws(camera, scratch);
    for (auto& d : scratch) {
      // The material must not be null here, so a CollectDraws override has to leave such items
      // out, as MeshRenderer does. The keys are read before the item is moved away below.
      const int queue = d.material->RenderQueueValue();
      // Distance along the view direction, as an orthographic camera needs too.
      const float distance = glm::dot(d.worldCenter - eye, forward);
      // With the eye at the origin looking along +z, an item at (3,0,4) has distance 4, not 5.
      keyed.push_back({std::move(d), queue, r->sortingOrder, distance});
    }
  }
  // Stable, so opaque draws with equal queue and order stay in the order they were collected.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.order != b.order) return a.order < b.order;
    if (a.queue >= RenderQueue::Transparent) return a.distance > b.distance;
    return false;
  });
  std::vector<DrawItem> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.item));
  return out;
}

Light* FindMainLight(Player& player) {
  for (Light* l : player.FindObjectsOfType<Light>())
    if (l->IsActiveAndEnabled()) return l;
  return nullptr;
}

}  // namespace Terrace
