/*
 * Puts a texture on screen as a centred sprite or through a mesh material's named property.
 */
#include "common/images/slot_texture.h"

#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"

namespace Terrace {

std::shared_ptr<Sprite> WholeTextureSprite(std::shared_ptr<Texture> texture) {
  auto sprite = Sprite::Create(std::move(texture), 1);
  sprite->pivot = {0.5f, 0.5f};
  return sprite;
}

bool SetMeshTexture(GameObject& object, const std::string& property, std::shared_ptr<Texture> texture) {
  auto* renderer = object.GetComponent<MeshRenderer>();
  if (!renderer) return false;
  auto material = renderer->GetMaterial();
  if (!material) return false;
  if (texture)
    if (auto authored = material->GetTexture(property); authored && authored != texture) {
      // Written to the texture object itself, so other users of the same texture get this sampling
      // too. A later replacement copies it on from this one, which keeps the first picture's wrap
      // and filter.
      texture->wrapMode = authored->wrapMode;
      texture->filterMode = authored->filterMode;
    }
  material->SetTexture(property, std::move(texture));
  return true;
}

}  // namespace Terrace
