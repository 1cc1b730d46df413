/*
 * Turns each request into a getter, a setter and an end value for the player's tween service, with
 * the transform's game object as owner. World and local variants differ only in which accessors
 * the lambdas call, and both rotation entry points share one helper that also picks the type to
 * interpolate.
 */
#include "engine/anim/transform_tweens.h"

#include <memory>

#include "engine/anim/tweens.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"

namespace Terrace {
namespace {

Tweens& ServiceOf(Transform& t) { return TweensOf(t.gameObject().player()); }

enum class Frame { World, Local };

Tween Rotate(Transform& transform, const Vector3& euler, float seconds, RotateMode mode, Frame frame) {
  // The lambdas outlive this call and hold a bare pointer, so the owner passed with them matters:
  // it ends the tween when the object is destroyed.
  Transform* t = &transform;
  const bool world = frame == Frame::World;
  if (mode == RotateMode::Shortest) {
    // Euler angles become a quaternion here, so whole extra turns in the target are lost: 720°
    // ends as the same orientation as 0°.
    return ServiceOf(transform).To<Quaternion>(
        transform.gameObject(), [t, world] { return world ? t->Rotation() : t->LocalRotation(); },
        [t, world](Quaternion q) { world ? t->SetRotation(q) : t->SetLocalRotation(q); }, Math::Euler(euler),
        seconds);
  }
  // Interpolating plain numbers keeps full turns but ignores wrap-around: from 350° to 10° this
  // runs back through 340°.
  return ServiceOf(transform).To<Vector3>(
      transform.gameObject(), [t, world] { return world ? t->EulerAngles() : t->LocalEulerAngles(); },
      [t, world](Vector3 e) { world ? t->SetEulerAngles(e) : t->SetLocalEulerAngles(e); }, euler, seconds);
}

}  // namespace

Tween MoveTo(Transform& transform, const Vector3& world, float seconds) {
  Transform* t = &transform;
  return ServiceOf(transform).To<Vector3>(
      transform.gameObject(), [t] { return t->Position(); }, [t](Vector3 p) { t->SetPosition(p); }, world, seconds);
}

Tween LocalMoveTo(Transform& transform, const Vector3& local, float seconds) {
  Transform* t = &transform;
  return ServiceOf(transform).To<Vector3>(
      transform.gameObject(), [t] { return t->LocalPosition(); }, [t](Vector3 p) { t->SetLocalPosition(p); }, local,
      seconds);
}

Tween RotateTo(Transform& transform, const Vector3& eulerDegrees, float seconds, RotateMode mode) {
  return Rotate(transform, eulerDegrees, seconds, mode, Frame::World);
}

Tween LocalRotateTo(Transform& transform, const Vector3& eulerDegrees, float seconds, RotateMode mode) {
  return Rotate(transform, eulerDegrees, seconds, mode, Frame::Local);
}

Tween ScaleTo(Transform& transform, const Vector3& localScale, float seconds) {
  Transform* t = &transform;
  return ServiceOf(transform).To<Vector3>(
      transform.gameObject(), [t] { return t->LocalScale(); }, [t](Vector3 s) { t->SetLocalScale(s); }, localScale,
      seconds);
}

Tween ScaleTo(Transform& transform, float uniformScale, float seconds) {
  // The single-value constructor copies the scale to x, y and z.
  return ScaleTo(transform, Vector3{uniformScale}, seconds);
}

}  // namespace Terrace
