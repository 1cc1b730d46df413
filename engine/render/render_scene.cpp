#include "engine/render/render_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/player.h"

namespace Terrace {

const std::vector<Camera*>& FrameCollection::CollectCameras(Player& player) {
  cameras_.clear();
  player.ForEachActiveComponent<Camera>([&](Camera& c) { cameras_.push_back(&c); });
  // Insertion sort keeps equal depths in creation order and needs no buffer (a stable
  // sort would take one every frame); a frame has a handful of cameras.
  for (size_t i = 1; i < cameras_.size(); ++i)
    for (size_t j = i; j > 0 && cameras_[j]->depth < cameras_[j - 1]->depth; --j) std::swap(cameras_[j], cameras_[j - 1]);
  return cameras_;
}

const std::vector<DrawItem>& FrameCollection::CollectDraws(Player& player, const Camera& camera) {
  keys_.clear();
  draws_.clear();
  scratch_.clear();
  const Vector3 eye = camera.transform().Position();
  const Vector3 forward = camera.transform().Forward();
  player.ForEachActiveComponent<RenderComponent>([&](RenderComponent& r) {
    if (camera.CullsLayer(r.gameObject().layer)) return;
    const size_t first = scratch_.size();
    r.CollectDraws(camera, scratch_);
    for (size_t i = first; i < scratch_.size(); ++i) {
      const DrawItem& d = scratch_[i];
      // Distance along the view direction, as an orthographic camera needs too.
      float distance = glm::dot(d.worldCenter - eye, forward);
      if (std::isnan(distance)) distance = 0;  // keeps the order a strict one
      keys_.push_back(Key{d.material->RenderQueueValue(), r.sortingOrder, distance, static_cast<uint32_t>(i)});
    }
  });
  // The collection index makes the order total, so an unstable sort of the small keys
  // (which needs no buffer) gives the stable order.
  std::sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.order != b.order) return a.order < b.order;
    if (a.queue >= RenderQueue::Transparent && a.distance != b.distance) return a.distance > b.distance;
    return a.index < b.index;
  });
  for (const Key& k : keys_) draws_.push_back(std::move(scratch_[k.index]));
  scratch_.clear();
  return draws_;
}

void FrameCollection::ReleaseDraws() { draws_.clear(); }

std::vector<Camera*> CollectCameras(Player& player) {
  FrameCollection collection;
  return collection.CollectCameras(player);
}

std::vector<DrawItem> CollectDraws(Player& player, const Camera& camera) {
  FrameCollection collection;
  return collection.CollectDraws(player, camera);
}

Light* FindMainLight(Player& player) {
  Light* found = nullptr;
  player.ForEachActiveComponent<Light>([&](Light& l) {
    if (!found) found = &l;
  });
  return found;
}

}  // namespace Terrace
