// What a collider asks the physics world to build, in plain values (no Bullet types), so
// the world can tell when a shape changed and rebuild only then. Internal to engine/physics.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/mesh_geometry.h"

namespace Terrace::detail {

enum class ShapeKind { None, Sphere, Box, Capsule, ConvexHull, TriangleMesh };

// Points and triangles of a mesh collider, shared with the world; replaced (never
// changed in place) when the collider's geometry or points change.
using MeshData = MeshGeometry;

struct ShapeDescription {
  ShapeKind kind = ShapeKind::None;
  Vector3 center{0, 0, 0};  // local, before scale
  float radius = 0;         // sphere, capsule
  Vector3 size{0, 0, 0};    // box edges
  float height = 0;         // capsule, caps included
  int axis = 1;             // capsule: 0 x, 1 y, 2 z
  std::shared_ptr<const MeshData> mesh;

  bool operator==(const ShapeDescription& o) const {
    return kind == o.kind && center == o.center && radius == o.radius && size == o.size &&
           height == o.height && axis == o.axis && mesh == o.mesh;
  }
};

}  // namespace Terrace::detail
