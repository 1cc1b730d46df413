/*
 * Keeps a material's named properties in one map per value type, so the same name can hold a
 * texture and an integer at once. Setters insert or overwrite, while getters search without
 * inserting and hand back a fallback when the name is absent. Tiling and offset share one vector
 * per texture name.
 */
#include "engine/render/material.h"

namespace Terrace {

// With the default queue, 2000 - 10 = 1990, the mask sorts ahead of ordinary geometry, so the
// stencil values are in place before that geometry tests them.
std::shared_ptr<Material> Material::StencilMask(int reference, int queue) {
  auto m = std::make_shared<Material>(Shader::Unlit);
  m->renderQueue = queue;
  m->SetInt("_StencilRef", reference);
  m->SetInt("_StencilComp", 8);  // always
  m->SetInt("_StencilPass", 2);  // replace
  m->SetInt("_ColorMask", 0);
  m->SetInt("_ZWrite", 0);
  m->name = "StencilMask";
  return m;
}

// A queue of 0 or more wins over the mode. IsTransparent relies on this result, so an Opaque
// material with queue 3000 counts as transparent.
int Material::RenderQueueValue() const {
  if (renderQueue >= 0) return renderQueue;
  return renderMode == RenderMode::Transparent ? RenderQueue::Transparent : RenderQueue::Geometry;
}

void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> texture) {
  textures_[name] = std::move(texture);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}

void Material::SetColor(const std::string& name, const Vector4& color) { colors_[name] = color; }

Vector4 Material::GetColor(std::string_view name, const Vector4& fallback) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? fallback : it->second;
}

void Material::SetFloat(const std::string& name, float value) { floats_[name] = value; }

float Material::GetFloat(std::string_view name, float fallback) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? fallback : it->second;
}

void Material::SetInt(const std::string& name, int value) { ints_[name] = value; }

int Material::GetInt(std::string_view name, int fallback) const {
  auto it = ints_.find(name);
  return it == ints_.end() ? fallback : it->second;
}

void Material::SetTextureScale(const std::string& name, const Vector2& scale) {
  // The identity goes in only for a new name, so an offset set earlier survives: offset (0.5, 0)
  // then scale (2, 2) leaves {2, 2, 0.5, 0}.
  auto [it, added] = textureTransforms_.try_emplace(name, Vector4{1, 1, 0, 0});
  it->second.x = scale.x;
  it->second.y = scale.y;
}

void Material::SetTextureOffset(const std::string& name, const Vector2& offset) {
  auto [it, added] = textureTransforms_.try_emplace(name, Vector4{1, 1, 0, 0});
  it->second.z = offset.x;
  it->second.w = offset.y;
}

Vector2 Material::GetTextureScale(std::string_view name) const {
  auto it = textureTransforms_.find(name);
  return it == textureTransforms_.end() ? Vector2{1, 1} : Vector2{it->second.x, it->second.y};
}

Vector2 Material::GetTextureOffset(std::string_view name) const {
  auto it = textureTransforms_.find(name);
  return it == textureTransforms_.end() ? Vector2{0, 0} : Vector2{it->second.z, it->second.w};
}

// Texture transforms don't count: a name with only a scale set gives false.
bool Material::HasProperty(std::string_view name) const {
  return HasTexture(name) || HasColor(name) || HasFloat(name) || HasInt(name);
}

}  // namespace Terrace
