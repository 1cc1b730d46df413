#include "engine/physics/collider.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace Terrace {

Rigidbody* Collider::AttachedRigidbody() const {
  for (const Transform* t = &transform(); t; t = t->Parent())
    for (Rigidbody* body : t->gameObject().GetComponents<Rigidbody>())
      if (body->IsActiveAndEnabled()) return body;
  return nullptr;
}

Bounds Collider::WorldBounds() const {
  if (PhysicsWorld* world = world_.Get()) return world->ColliderBounds(*this);
  return {};
}

void Collider::OnEnable() {
  if (PhysicsWorld* world = player().services().Find<PhysicsWorld>()) {
    world_ = Weak<PhysicsWorld>(world);
    world->Register(*this);
  }
}

void Collider::OnDisable() {
  if (PhysicsWorld* world = world_.Get()) world->Unregister(*this);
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

void MeshCollider::SetMesh(std::shared_ptr<const Mesh> mesh) {
  mesh_ = std::move(mesh);
  meshVersion_ = 0;
  if (!mesh_) data_ = std::make_shared<detail::MeshData>();
}

void MeshCollider::SetPoints(std::vector<Vector3> points, std::vector<uint32_t> triangles) {
  mesh_.reset();
  auto data = std::make_shared<detail::MeshData>();
  data->positions = std::move(points);
  data->triangles = std::move(triangles);
  data_ = std::move(data);
}

void MeshCollider::RebuildData() const {
  if (!mesh_ || mesh_->Version() == meshVersion_) return;
  meshVersion_ = mesh_->Version();
  auto data = std::make_shared<detail::MeshData>();
  data->positions = mesh_->Vertices();
  for (int i = 0; i < mesh_->SubMeshCount(); ++i) {
    const auto& tris = mesh_->Triangles(i);
    data->triangles.insert(data->triangles.end(), tris.begin(), tris.end());
  }
  if (mesh_->Uvs().size() == data->positions.size()) data->uvs = mesh_->Uvs();
  data_ = std::move(data);
}

detail::ShapeDescription MeshCollider::Description() const {
  RebuildData();
  detail::ShapeDescription s;
  s.kind = convex ? detail::ShapeKind::ConvexHull : detail::ShapeKind::TriangleMesh;
  s.mesh = data_;
  return s;
}

}  // namespace Terrace
