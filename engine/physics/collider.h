// Colliders: the shapes physics sees on an object. A collider with no Rigidbody on its
// object or its parents is static (it moves only when its transform is moved); with one it
// is part of that body, and every collider under the body forms one compound. A trigger
// reports overlaps and never pushes. Components; the PhysicsWorld reads them each fixed step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/bounds.h"
#include "engine/core/math.h"
#include "engine/core/mesh_geometry.h"
#include "engine/physics/detail/shape_description.h"

namespace Terrace {

class PhysicsMembership;
class PhysicsWorld;
class Rigidbody;

// How a surface bounces and grips. Two touching surfaces use the average of both.
struct PhysicMaterial {
  float bounciness = 0;   // 0 = no bounce, 1 = leaves as fast as it came
  float friction = 0.6f;  // Coulomb coefficient; 0 = ice
};

enum class Axis { X = 0, Y = 1, Z = 2 };

class Collider : public Component {
 public:
  bool isTrigger = false;
  PhysicMaterial material;

  // The Rigidbody this collider moves with (the nearest enabled one on its object or a
  // parent), or nullptr for a static collider.
  Rigidbody* AttachedRigidbody() const;
  // World axis-aligned bounds as physics last saw them (after the last step or query);
  // empty extents when the collider is not in a physics world.
  Bounds WorldBounds() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  // The shape in the collider's own (unscaled) space; scale is applied by the world.
  virtual detail::ShapeDescription Description() const = 0;

  Weak<PhysicsMembership> world_;
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;      // metres, scaled by the largest axis of the object's scale
  Vector3 center{0, 0, 0};  // in the object's local space

 private:
  detail::ShapeDescription Description() const override;
};

class BoxCollider final : public Collider {
 public:
  Vector3 size{1, 1, 1};  // full edge lengths, metres, local space
  Vector3 center{0, 0, 0};

 private:
  detail::ShapeDescription Description() const override;
};

// Two half-spheres joined by a cylinder along `direction`; `height` counts the caps
// (a capsule never gets shorter than its own diameter).
class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;
  Axis direction = Axis::Y;
  Vector3 center{0, 0, 0};

 private:
  detail::ShapeDescription Description() const override;
};

// A shape taken from triangle geometry (a render mesh hands out its own with
// Mesh::Geometry()) or from a list of points. The collider keeps its own copy: set it again
// after the mesh changes. Convex colliders use the
// convex hull of the points and can move with a Rigidbody; non-convex ones keep the
// triangles (ray hits then carry the triangle and its texture coordinate) and serve as
// static scenery; as triggers or on a Rigidbody they use the hull. Needs at least four points
// that span a volume (convex) or one triangle (non-convex); otherwise it logs once and
// takes no part in physics.
class MeshCollider final : public Collider {
 public:
  bool convex = true;

  void SetGeometry(MeshGeometry geometry);
  const MeshGeometry& Geometry() const { return *data_; }
  // Points (and, for a non-convex collider, triangles as index triples) without texture
  // coordinates.
  void SetPoints(std::vector<Vector3> points, std::vector<uint32_t> triangles = {});

 private:
  detail::ShapeDescription Description() const override;

  std::shared_ptr<const detail::MeshData> data_ = std::make_shared<detail::MeshData>();
};

}  // namespace Terrace
