// A material: a built-in shader plus named properties — textures ("_MainTex",
// "_DecalTex"), colours ("_Color"), floats ("_Opacity") and integers. Integer properties
// name the render state (see render_state.h): "_StencilComp", "_StencilRef", "_CullMode",
// "_ColorMask", "_ZWrite", ... Names are strings because the conventional names start
// with an underscore and a capital. Shared by renderers (std::shared_ptr).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/render/texture.h"

namespace Terrace {

// Built-in shaders. Every one multiplies by the vertex colour and "_Color", and its alpha
// by "_Opacity" (default 1).
enum class Shader {
  Unlit,        // _MainTex * _Color
  Lit,          // _MainTex * _Color, diffuse from one directional light plus ambient
  Decal,        // unlit _MainTex * _Color with _DecalTex laid over it by the decal's alpha
  VertexColor,  // vertex colour * _Color, no texture (trails, debug lines)
};

enum class RenderMode {
  Opaque,       // queue 2000, no blending, writes depth
  Transparent,  // queue 3000, straight-alpha blending, no depth writes, back to front
};

namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;  // from here on: sorted back to front
inline constexpr int Overlay = 4000;
}  // namespace RenderQueue

class Material : public Resource {
 public:
  explicit Material(Shader shader = Shader::Unlit) : shader(shader) {}

  // A material that only writes `reference` into the stencil buffer where it is drawn
  // (colour and depth writes off), drawn before the geometry. Objects with
  // "_StencilComp" 3 (equal) and the same "_StencilRef" then appear only inside it.
  static std::shared_ptr<Material> StencilMask(int reference, int renderQueue = RenderQueue::Geometry - 10);

  Shader shader;
  RenderMode renderMode = RenderMode::Opaque;
  // Order of drawing (RenderQueue values); -1 takes it from the render mode.
  int renderQueue = -1;
  int RenderQueueValue() const;
  bool IsTransparent() const { return RenderQueueValue() >= RenderQueue::Transparent; }
  void SetRenderMode(RenderMode mode) { renderMode = mode; }

  // Getters look names up without making a string (the renderer asks every draw).
  void SetTexture(const std::string& name, std::shared_ptr<Texture> texture);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  void SetColor(const std::string& name, const Vector4& color);  // straight RGBA 0..1
  Vector4 GetColor(std::string_view name, const Vector4& fallback = {1, 1, 1, 1}) const;
  void SetFloat(const std::string& name, float value);
  float GetFloat(std::string_view name, float fallback = 0) const;
  void SetInt(const std::string& name, int value);
  int GetInt(std::string_view name, int fallback = 0) const;
  // Per-texture tiling and offset: uv * scale + offset (default 1,1 and 0,0).
  void SetTextureScale(const std::string& name, const Vector2& scale);
  void SetTextureOffset(const std::string& name, const Vector2& offset);
  Vector2 GetTextureScale(std::string_view name) const;
  Vector2 GetTextureOffset(std::string_view name) const;

  bool HasTexture(std::string_view name) const { return textures_.contains(name); }
  bool HasColor(std::string_view name) const { return colors_.contains(name); }
  bool HasFloat(std::string_view name) const { return floats_.contains(name); }
  bool HasInt(std::string_view name) const { return ints_.contains(name); }
  bool HasProperty(std::string_view name) const;

  // Shorthands for "_MainTex" and "_Color".
  std::shared_ptr<Texture> MainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
  Vector4 Color() const { return GetColor("_Color"); }
  void SetColor(const Vector4& c) { SetColor("_Color", c); }

  // Copies shader, mode and every property (an instance for one renderer).
  std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

 private:
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
  std::map<std::string, Vector4, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, Vector4, std::less<>> textureTransforms_;  // scale xy, offset zw
};

}  // namespace Terrace
