// Triangle geometry as plain arrays: positions, index triples into them and, when there is
// one per position, texture coordinates. What a mesh collider is built from; the render
// Mesh can hand out its own (Mesh::Geometry). A value; whoever holds it owns the copy.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace Terrace {

struct MeshGeometry {
  std::vector<Vector3> positions;
  std::vector<uint32_t> triangles;  // index triples
  std::vector<Vector2> uvs;         // per position, or empty
};

}  // namespace Terrace
