/*
 * Colliders describe their shape in plain values and belong to the physics world while enabled.
 * Enabling finds the world among the player's services and registers; disabling leaves through the
 * weak handle kept from then, so a world that has already gone is skipped. The descriptions are
 * unscaled copies of the public fields, which the world compares with the last ones to notice a
 * change.
 */
#include "engine/physics/collider.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/physics/physics_membership.h"
#include "engine/physics/rigidbody.h"

namespace Terrace {

// The collider's own object comes first, so a body there wins over one on a parent; a disabled
// body is passed over and the walk continues upwards.
Rigidbody* Collider::AttachedRigidbody() const {
  // Walked without a list: contacts ask for it every step.
  for (const Transform* t = &transform(); t; t = t->Parent())
    for (const auto& component : t->gameObject().Components())
      if (auto* body = dynamic_cast<Rigidbody*>(component.get()); body && body->IsActiveAndEnabled()) return body;
  return nullptr;
}

Bounds Collider::WorldBounds() const {
  if (PhysicsMembership* world = world_.Get()) return world->ColliderBounds(*this);
  return {};
}

void Collider::OnEnable() {
  if (PhysicsMembership* world = player().services().Find<PhysicsMembership>()) {
    world_ = Weak<PhysicsMembership>(world);
    world->Register(*this);
  }
}

void Collider::OnDisable() {
  if (PhysicsMembership* world = world_.Get()) world->Unregister(*this);
  world_.Reset();
}

detail::ShapeDescription SphereCollider::Description() const {
  detail::ShapeDescription s;
  s.kind = detail::ShapeKind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

detail::ShapeDescription BoxCollider::Description() const {
  detail::ShapeDescription s;
  s.kind = detail::ShapeKind::Box;
  s.center = center;
  s.size = size;
  return s;
}

detail::ShapeDescription CapsuleCollider::Description() const {
  detail::ShapeDescription s;
  s.kind = detail::ShapeKind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  s.axis = static_cast<int>(direction);
  return s;
}

void MeshCollider::SetGeometry(MeshGeometry geometry) {
  // Allocates anew each time: descriptions compare the mesh by pointer, so a new pointer is what
  // makes the world rebuild.
  data_ = std::make_shared<const detail::MeshData>(std::move(geometry));
}

void MeshCollider::SetPoints(std::vector<Vector3> points, std::vector<uint32_t> triangles) {
  SetGeometry(MeshGeometry{std::move(points), std::move(triangles), {}});
}

detail::ShapeDescription MeshCollider::Description() const {
  detail::ShapeDescription s;
  s.kind = convex ? detail::ShapeKind::ConvexHull : detail::ShapeKind::TriangleMesh;
  s.mesh = data_;
  return s;
}

}  // namespace Terrace
