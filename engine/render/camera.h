// A camera: looks along its object's forward (+z) and draws the scene's renderers whose
// layer is in its culling mask into its target (the screen when none). Cameras draw in
// ascending depth; each clears first as its clear flags say. Also converts between
// screen pixels (origin bottom left) and the world. A component; the renderer finds it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ray.h"
#include "engine/render/render_target.h"

namespace Terrace {

enum class CameraClearFlags {
  SolidColor,  // colour, depth and stencil
  DepthOnly,   // depth and stencil; the picture below stays (overlay cameras)
  Nothing,
};

enum class Projection { Perspective, Orthographic };

// A normalised viewport: 0,0 bottom left, 1,1 top right of the target.
struct ViewportRect {
  float x = 0, y = 0, width = 1, height = 1;
};

class Camera final : public Component {
 public:
  Projection projection = Projection::Perspective;
  float fieldOfView = 60;       // vertical, degrees
  float orthographicSize = 5;   // half the view's height, metres
  float nearClipPlane = 0.3f;   // metres
  float farClipPlane = 1000;
  float depth = 0;              // lower draws first
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Vector4 backgroundColor{0.19f, 0.30f, 0.47f, 1};  // straight RGBA
  uint32_t cullingMask = 0xFFFFFFFFu;  // bit n: draws objects on layer n
  ViewportRect rect;
  std::shared_ptr<RenderTarget> targetTexture;  // nullptr: the screen

  bool Orthographic() const { return projection == Projection::Orthographic; }
  void SetOrthographic(bool ortho) { projection = ortho ? Projection::Orthographic : Projection::Perspective; }

  // Size in pixels of what the camera draws into (its viewport of the target or screen).
  int PixelWidth() const;
  int PixelHeight() const;
  float Aspect() const;

  // World to the camera's view (camera at the origin looking along +z, y up).
  Matrix4 WorldToCameraMatrix() const;
  // The camera's view to clip space, as OpenGL wants it (view z flipped to -z).
  Matrix4 ProjectionMatrix() const;
  // World to clip space.
  Matrix4 ViewProjectionMatrix() const { return ProjectionMatrix() * WorldToCameraMatrix(); }

  // Screen pixels (origin bottom left of the target) to a ray from the near plane.
  Ray ScreenPointToRay(const Vector2& screenPixels) const;
  // World point to x, y in screen pixels and z = metres in front of the camera.
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  // x, y screen pixels and z = metres in front of the camera to a world point.
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  // Viewport coordinates: 0..1 across the camera's viewport.
  Vector3 WorldToViewportPoint(const Vector3& world) const;

  bool CullsLayer(int layer) const { return layer < 0 || layer > 31 || !(cullingMask & (1u << layer)); }

  // The enabled camera tagged "MainCamera" (the first found), or nullptr.
  static Camera* Main(Player& player);
};

}  // namespace Terrace
