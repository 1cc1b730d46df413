/*
 * Walks cameras, draws and overlay lists and only counts them. RenderFrame resets the per-frame
 * counts, lets RenderCamera add to them, then records the screen size that ReadPixels needs when
 * it has no source.
 */
#include "engine/render/null_renderer.h"

#include "engine/core/player.h"
#include "engine/render/render_scene.h"

namespace Terrace {

void NullRenderer::RenderFrame(Player& player, const std::vector<const UiDrawList*>& overlay) {
  stats_.cameras = 0;
  stats_.draws = 0;
  stats_.uiCommands = 0;
  stats_.uiTriangles = 0;
  for (Camera* camera : collection_.CollectCameras(player)) RenderCamera(player, *camera);
  for (const UiDrawList* list : overlay) {
    if (!list) continue;
    stats_.uiCommands += static_cast<int>(list->Commands().size());
    for (const auto& c : list->Commands()) stats_.uiTriangles += static_cast<int>(c.indexCount / 3);
  }
  screenWidth_ = player.screen().width;
  screenHeight_ = player.screen().height;
  ++stats_.frames;
}

// Adds to the counts without resetting them, so a direct call between frames raises the last
// frame's figures.
void NullRenderer::RenderCamera(Player& player, Camera& camera) {
  ++stats_.cameras;
  for (const DrawItem& d : collection_.CollectDraws(player, camera))
    if (d.mesh && d.mesh->IsValid()) ++stats_.draws;
  collection_.ReleaseDraws();
}

Status NullRenderer::ReadPixels(const RenderTarget* source, Texture& destination) {
  const int w = source ? source->Width() : screenWidth_, h = source ? source->Height() : screenHeight_;
  if (w <= 0 || h <= 0) return Error{"no frame has been rendered yet"};
  // Four bytes per pixel, widened before multiplying so the product isn't computed in int: 2x2
  // gives 16 zero bytes.
  destination.Reset(w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0));
  return {};
}

}  // namespace Terrace
