// How image slots put a downloaded texture on screen: as a sprite of the whole texture
// (UI images and buttons), or into a named texture property of the object's mesh
// material (3D slots). Helpers for the slots of this folder; they own nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace Terrace {

class GameObject;

// The whole texture (0, 0, width, height), pivot in the middle, 1 pixel per unit.
std::shared_ptr<Sprite> WholeTextureSprite(std::shared_ptr<Texture> texture);

// Sets the property on the material of the object's mesh renderer (shared with whoever
// else draws with that material); false when there is no renderer or material. The
// surface keeps the sampling of the texture it had there (a tiled crowd stays tiled, a
// trilinear pitch stays smooth in the distance): the new texture takes its wrap and filter.
bool SetMeshTexture(GameObject& object, const std::string& property, std::shared_ptr<Texture> texture);

}  // namespace Terrace
