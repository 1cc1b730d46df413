/*
 * Converts points between the world, the camera's view and the pixels of its target. World points
 * pass through the view and projection matrices to viewport and then screen coordinates. The way
 * back is worked out directly from the field of view or orthographic size, without inverting the
 * projection, and also supplies the rays. Sizes are read afresh on each call, so a resized target
 * needs no notice here.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/player.h"

namespace Terrace {

namespace {
// From the left-handed view (looking along +z) to OpenGL's eye space (looking along -z).
const Matrix4 kFlipZ = glm::scale(Matrix4(1), Vector3{1, 1, -1});
}  // namespace

int Camera::PixelWidth() const {
  const int full = targetTexture ? targetTexture->Width() : player().screen().width;
  // At least one pixel, so that Aspect() never divides by zero; a 1920 pixel target with a rect
  // width of 0.5 gives 960.
  return std::max(1, static_cast<int>(std::lround(float(full) * rect.width)));
}

int Camera::PixelHeight() const {
  const int full = targetTexture ? targetTexture->Height() : player().screen().height;
  return std::max(1, static_cast<int>(std::lround(float(full) * rect.height)));
}

float Camera::Aspect() const { return float(PixelWidth()) / float(PixelHeight()); }

Matrix4 Camera::WorldToCameraMatrix() const {
  // Position and rotation only: a scaled camera object does not scale the view.
  const Matrix4 world = glm::translate(Matrix4(1), transform().Position()) * glm::mat4_cast(transform().Rotation());
  return glm::inverse(world);
}

Matrix4 Camera::ProjectionMatrix() const {
  // Keeps the depth range positive and non-empty, as the projection divides by far minus near:
  // near 0.3 with far 0.1 gives far 0.3003.
  const float nearZ = std::max(nearClipPlane, 1e-4f), farZ = std::max(farClipPlane, nearZ * 1.001f);
  Matrix4 p;
  if (Orthographic()) {
    const float h = orthographicSize, w = h * Aspect();
    p = glm::ortho(-w, w, -h, h, nearZ, farZ);
  } else {
    p = glm::perspective(fieldOfView * Math::Deg2Rad, Aspect(), nearZ, farZ);
  }
  // The flip stands on the right so that it acts on the view-space point before the projection
  // does.
  return p * kFlipZ;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Vector4 clip = ViewProjectionMatrix() * Vector4(world, 1);
  // Depth comes from the view matrix because clip z is not in metres; it is negative behind the
  // camera.
  const Vector3 view = Vector3(WorldToCameraMatrix() * Vector4(world, 1));
  // In perspective clip.w is the view depth, zero in the camera's own plane, where the division
  // would fail.
  const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Vector3 v = WorldToViewportPoint(world);
  const float fullW = float(targetTexture ? targetTexture->Width() : player().screen().width);
  const float fullH = float(targetTexture ? targetTexture->Height() : player().screen().height);
  return {(rect.x + v.x * rect.width) * fullW, (rect.y + v.y * rect.height) * fullH, v.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  const float fullW = float(targetTexture ? targetTexture->Width() : player().screen().width);
  const float fullH = float(targetTexture ? targetTexture->Height() : player().screen().height);
  const float vx = (screen.x / fullW - rect.x) / rect.width * 2 - 1;
  const float vy = (screen.y / fullH - rect.y) / rect.height * 2 - 1;
  Vector3 view;
  if (Orthographic()) {
    view = {vx * orthographicSize * Aspect(), vy * orthographicSize, screen.z};
  } else {
    // Half the view's height at one metre. At 60 degrees t is about 0.577, so the top edge (vy =
    // 1) at 10 m lies 5.77 m up.
    const float t = std::tan(fieldOfView * Math::Deg2Rad * 0.5f);
    view = {vx * t * Aspect() * screen.z, vy * t * screen.z, screen.z};
  }
  return transform().Position() + transform().Rotation() * view;
}

Ray Camera::ScreenPointToRay(const Vector2& screenPixels) const {
  const Vector3 nearPoint = ScreenToWorldPoint({screenPixels.x, screenPixels.y, nearClipPlane});
  // Two depths on the same pixel give the direction for both projections: spreading rays in
  // perspective, parallel ones in orthographic.
  const Vector3 farPoint = ScreenToWorldPoint({screenPixels.x, screenPixels.y, nearClipPlane + 1});
  return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

Camera* Camera::Main(Player& player) {
  for (GameObject* o : player.FindGameObjectsWithTag("MainCamera"))
    if (Camera* c = o->GetComponent<Camera>(); c && c->IsActiveAndEnabled()) return c;
  return nullptr;
}

}  // namespace Terrace
