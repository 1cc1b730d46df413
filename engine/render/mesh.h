// A triangle mesh: per-vertex positions, normals, texture coordinates and colours, and
// one index list per sub-mesh (sub-mesh n is drawn with material n). Shared by mesh
// filters (std::shared_ptr); the GL backend uploads it lazily and again when Version()
// changes. Procedural shapes live in shapes.h.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/bounds.h"
#include "engine/core/math.h"
#include "engine/core/mesh_geometry.h"
#include "engine/core/resources.h"
#include "engine/core/result.h"

namespace Terrace {

class Mesh : public Resource {
 public:
  // Front faces wind clockwise as seen from the side their normal points to (left-handed
  // world, like Transform); the shapes in shapes.h follow this.
  void SetVertices(std::vector<Vector3> positions);
  void SetNormals(std::vector<Vector3> normals);
  void SetUvs(std::vector<Vector2> uvs);  // 0,0 = bottom left of a texture
  void SetColors(std::vector<Vector4> colors);  // straight RGBA 0..1; absent = white
  void SetSubMeshCount(int count);
  void SetTriangles(std::vector<uint32_t> indices, int subMesh = 0);
  void Clear();

  const std::vector<Vector3>& Vertices() const { return positions_; }
  const std::vector<Vector3>& Normals() const { return normals_; }
  const std::vector<Vector2>& Uvs() const { return uvs_; }
  const std::vector<Vector4>& Colors() const { return colors_; }
  int SubMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  const std::vector<uint32_t>& Triangles(int subMesh = 0) const;
  int VertexCount() const { return static_cast<int>(positions_.size()); }
  // In-place edits of a mesh redrawn every frame (keeps the arrays' storage); call
  // MarkChanged() and RecalculateBounds() after.
  std::vector<Vector3>& MutableVertices() { return positions_; }
  std::vector<Vector4>& MutableColors() { return colors_; }

  // Smooth normals from the triangles (area weighted).
  void RecalculateNormals();
  void RecalculateBounds();
  // Axis-aligned box in the mesh's local space.
  const Bounds& GetBounds() const { return bounds_; }

  // A copy of the positions with every sub-mesh's triangles in one list, and the texture
  // coordinates when there is one per vertex: what a mesh collider is built from.
  MeshGeometry Geometry() const;

  // Error text when the arrays disagree in length or an index is out of range; the
  // backends skip a mesh that is not valid.
  Status Validate() const;
  // Whether Validate passes, checked once per version (what a backend asks every frame).
  bool IsValid() const;

  uint64_t Version() const { return version_; }
  void MarkChanged() { ++version_; }

 private:
  std::vector<Vector3> positions_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uvs_;
  std::vector<Vector4> colors_;
  std::vector<std::vector<uint32_t>> subMeshes_{1};
  Bounds bounds_;
  uint64_t version_ = 1;
  mutable uint64_t checkedVersion_ = 0;  // the version IsValid last checked
  mutable bool checkedValid_ = false;
};

}  // namespace Terrace
