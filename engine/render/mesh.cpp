/*
 * Holds the vertex arrays and index lists, and raises the version with each change made through
 * the setters so that users of the mesh can notice it. Setters don't compare array lengths, which
 * lets a mesh be filled in any order; Validate judges the whole afterwards, and IsValid remembers
 * its verdict per version.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <string>

namespace Terrace {

void Mesh::SetVertices(std::vector<Vector3> positions) {
  positions_ = std::move(positions);
  RecalculateBounds();
  MarkChanged();
}

void Mesh::SetNormals(std::vector<Vector3> normals) {
  normals_ = std::move(normals);
  MarkChanged();
}

void Mesh::SetUvs(std::vector<Vector2> uvs) {
  uvs_ = std::move(uvs);
  MarkChanged();
}

void Mesh::SetColors(std::vector<Vector4> colors) {
  colors_ = std::move(colors);
  MarkChanged();
}

void Mesh::SetSubMeshCount(int count) {
  subMeshes_.resize(static_cast<size_t>(std::max(count, 0)));
  MarkChanged();
}

void Mesh::SetTriangles(std::vector<uint32_t> indices, int subMesh) {
  if (subMesh < 0) return;
  // Skipped sub-meshes become empty lists: setting number 3 on a new mesh leaves 0, 1 and 2 empty,
  // which Validate accepts.
  if (static_cast<size_t>(subMesh) >= subMeshes_.size()) subMeshes_.resize(static_cast<size_t>(subMesh) + 1);
  subMeshes_[static_cast<size_t>(subMesh)] = std::move(indices);
  MarkChanged();
}

void Mesh::Clear() {
  positions_.clear();
  normals_.clear();
  uvs_.clear();
  colors_.clear();
  subMeshes_.assign(1, {});
  bounds_ = {};
  MarkChanged();
}

const std::vector<uint32_t>& Mesh::Triangles(int subMesh) const {
  // Static, so the returned reference stays valid for an index out of range.
  static const std::vector<uint32_t> none;
  if (subMesh < 0 || static_cast<size_t>(subMesh) >= subMeshes_.size()) return none;
  return subMeshes_[static_cast<size_t>(subMesh)];
}

void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(positions_.size(), Vector3{0, 0, 0});
  for (const auto& list : subMeshes_)
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
      const uint32_t a = list[i], b = list[i + 1], c = list[i + 2];
      // The mesh may not have been validated yet, so a triangle with a bad index is passed over
      // instead of read out of bounds.
      if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
      // Clockwise front faces in a left-handed world: (b-a) x (c-a) points out of the front.
      const Vector3 face = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
      // The cross product is left unnormalised because its length is twice the triangle's area:
      // legs of 2 and 2 add a length of 4, legs of 1 and 1 add 1.
      n[a] += face;
      n[b] += face;
      n[c] += face;
    }
  for (auto& v : n) {
    const float len = glm::length(v);
    // Vertices without triangles, or whose faces cancel out, get straight up instead of a division
    // by zero.
    v = len > 1e-12f ? v / len : Vector3{0, 1, 0};
  }
  normals_ = std::move(n);
  MarkChanged();
}

MeshGeometry Mesh::Geometry() const {
  MeshGeometry geometry;
  geometry.positions = positions_;
  // Indices need no rebasing, as all sub-meshes index the same positions.
  for (const auto& tris : subMeshes_) geometry.triangles.insert(geometry.triangles.end(), tris.begin(), tris.end());
  if (uvs_.size() == positions_.size()) geometry.uvs = uvs_;
  return geometry;
}

void Mesh::RecalculateBounds() {
  if (positions_.empty()) {
    bounds_ = {};
    return;
  }
  Vector3 lo = positions_[0], hi = positions_[0];
  for (const auto& p : positions_) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Midpoint and half size: x from -1 to 3 gives 1 and 2.
  bounds_ = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

bool Mesh::IsValid() const {
  // Versions start at 1 and the checked one at 0, so the first call validates. An in-place edit
  // without MarkChanged keeps the old verdict.
  if (checkedVersion_ != version_) {
    checkedValid_ = Validate().Ok();
    checkedVersion_ = version_;
  }
  return checkedValid_;
}

Status Mesh::Validate() const {
  const size_t n = positions_.size();
  if (!normals_.empty() && normals_.size() != n) return Error{"mesh has " + std::to_string(normals_.size()) + " normals for " + std::to_string(n) + " vertices"};
  if (!uvs_.empty() && uvs_.size() != n) return Error{"mesh has " + std::to_string(uvs_.size()) + " uvs for " + std::to_string(n) + " vertices"};
  if (!colors_.empty() && colors_.size() != n) return Error{"mesh has " + std::to_string(colors_.size()) + " colours for " + std::to_string(n) + " vertices"};
  for (size_t s = 0; s < subMeshes_.size(); ++s) {
    if (subMeshes_[s].size() % 3 != 0) return Error{"sub-mesh " + std::to_string(s) + " is not a list of triangles"};
    for (uint32_t i : subMeshes_[s])
      if (i >= n) return Error{"sub-mesh " + std::to_string(s) + " indexes vertex " + std::to_string(i) + " of " + std::to_string(n)};
  }
  return {};
}

}  // namespace Terrace
