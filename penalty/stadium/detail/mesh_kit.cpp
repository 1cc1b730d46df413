/*
 * Collects shapes, quads and boxes into one set of vertex arrays and a triangle list for each
 * sub-mesh, then writes them out as a mesh. The vertex arrays run in parallel and are shared by
 * all sub-meshes, so a triangle's indices count from the start of the whole kit. Boxes are made of
 * quads, and quads and shapes both append through Vertex. Build copies the data, so a kit can be
 * extended and built again afterwards. Place makes the matrices that Add takes.
 */
#include "penalty/stadium/detail/mesh_kit.h"

#include <algorithm>
#include <cassert>

#include <glm/gtc/matrix_transform.hpp>

namespace Penalty::Detail {

using namespace Terrace;

// The only place that grows the four arrays, which keeps them equally long; the returned index is
// what triangles refer to.
uint32_t MeshKit::Vertex(const Vector3& p, const Vector3& n, const Vector2& uv, const Vector4& c) {
  positions_.push_back(p);
  normals_.push_back(n);
  uvs_.push_back(uv);
  colors_.push_back(c);
  return static_cast<uint32_t>(positions_.size() - 1);
}

void MeshKit::Add(const Mesh& shape, const Matrix4& transform, int subMesh, Vector4 color, Vector2 uvScale) {
  assert(subMesh >= 0 && static_cast<size_t>(subMesh) < subMeshes_.size() && "sub-mesh out of range");
  // Under uneven scaling normals need the inverse transpose: squashing y to half turns the slope
  // normal (1, 1, 0) into the direction (1, 2, 0), where the plain matrix would give (1, 0.5, 0).
  // The inverse requires that no axis is scaled to zero.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
  // Taken before any vertex is added: with 20 vertices already in the kit, the shape's index 3
  // becomes 23.
  const auto base = static_cast<uint32_t>(positions_.size());
  const auto& ps = shape.Vertices();
  for (size_t i = 0; i < ps.size(); ++i) {
    // A shape without normals, uvs or colours gets up, zero and white; an array that is present
    // needs an entry for each vertex.
    const Vector3 n = shape.Normals().empty() ? Vector3{0, 1, 0} : shape.Normals()[i];
    const Vector2 uv = shape.Uvs().empty() ? Vector2{0, 0} : shape.Uvs()[i];
    const Vector4 c = shape.Colors().empty() ? Vector4{1, 1, 1, 1} : shape.Colors()[i];
    const Vector3 wn = normalMatrix * n;
    const float len = glm::length(wn);
    Vertex(Vector3(transform * Vector4(ps[i], 1)), len > 0 ? wn / len : Vector3{0, 1, 0}, uv * uvScale, c * color);
  }
  auto& out = subMeshes_[static_cast<size_t>(subMesh)];
  // The index order is kept as it is, so a mirroring transform would turn the faces inside out.
  for (int s = 0; s < shape.SubMeshCount(); ++s)
    for (uint32_t index : shape.Triangles(s)) out.push_back(base + index);
}

void MeshKit::AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, int subMesh,
                      Vector4 color, Vector2 uv0, Vector2 uv1) {
  AddQuad({a, b, c, d}, subMesh, {color, color, color, color}, uv0, uv1);
}

void MeshKit::AddQuad(const Vector3 (&p)[4], int subMesh, const Vector4 (&colors)[4], Vector2 uv0, Vector2 uv1) {
  assert(subMesh >= 0 && static_cast<size_t>(subMesh) < subMeshes_.size() && "sub-mesh out of range");
  // Corners (0,0,0), (0,1,0), (1,1,0) give a normal along -z, towards the viewer who sees them
  // clockwise. If the first three corners have no area, the other triangle supplies the normal,
  // and if that has none either, it points up.
  Vector3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
  if (glm::length(n) < 1e-12f) n = glm::cross(p[2] - p[0], p[3] - p[0]);
  n = glm::length(n) > 0 ? glm::normalize(n) : Vector3{0, 1, 0};
  // The four vertices are new for each quad, so neighbouring faces keep their own normals and a
  // hard edge.
  const uint32_t i0 = Vertex(p[0], n, {uv0.x, uv0.y}, colors[0]);
  const uint32_t i1 = Vertex(p[1], n, {uv0.x, uv1.y}, colors[1]);
  const uint32_t i2 = Vertex(p[2], n, {uv1.x, uv1.y}, colors[2]);
  const uint32_t i3 = Vertex(p[3], n, {uv1.x, uv0.y}, colors[3]);
  auto& out = subMeshes_[static_cast<size_t>(subMesh)];
  // Both triangles share the diagonal from corner 0 to corner 2 and keep the clockwise order.
  out.insert(out.end(), {i0, i1, i2, i0, i2, i3});
}

void MeshKit::AddBox(const Vector3& center, const Vector3& size, int subMesh, Vector4 color, float metresPerTile,
                     uint32_t skipFaces) {
  const Vector3 h = size * 0.5f;
  const Vector3 lo = center - h, hi = center + h;
  // Uvs come from the coordinates, not from the box's corner, so adjoining boxes continue the same
  // pattern. With 2 metres per tile, x from 2 to 5 gives u from 1 to 2.5. Zero or a negative size
  // counts as 1.
  const float t = metresPerTile > 0 ? 1 / metresPerTile : 1;
  // Each face seen from outside: bottom left, top left, top right, bottom right.
  if (!(skipFaces & 16))  // -z, seen from -z: x grows to the right
    AddQuad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, subMesh, color,
            Vector2{lo.x, lo.y} * t, Vector2{hi.x, hi.y} * t);
  // Here x falls towards the right, so u uses -x to keep rising and the texture is not mirrored;
  // the -x and -y faces negate z for the same reason.
  if (!(skipFaces & 32))  // +z, seen from +z: x grows to the left
    AddQuad({hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}, subMesh, color,
            Vector2{-hi.x, lo.y} * t, Vector2{-lo.x, hi.y} * t);
  if (!(skipFaces & 1))  // -x, seen from -x: z decreases to the right
    AddQuad({lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, subMesh, color,
            Vector2{-hi.z, lo.y} * t, Vector2{-lo.z, hi.y} * t);
  if (!(skipFaces & 2))  // +x, seen from +x: z grows to the right
    AddQuad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, subMesh, color,
            Vector2{lo.z, lo.y} * t, Vector2{hi.z, hi.y} * t);
  if (!(skipFaces & 8))  // +y, seen from above with +z up the picture
    AddQuad({lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, subMesh, color,
            Vector2{lo.x, lo.z} * t, Vector2{hi.x, hi.z} * t);
  if (!(skipFaces & 4))  // -y, seen from below
    AddQuad({lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, subMesh, color,
            Vector2{lo.x, -hi.z} * t, Vector2{hi.x, -lo.z} * t);
}

std::shared_ptr<Mesh> MeshKit::Build(std::string name) const {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = std::move(name);
  mesh->SetVertices(positions_);
  mesh->SetNormals(normals_);
  mesh->SetUvs(uvs_);
  mesh->SetColors(colors_);
  // Empty sub-meshes are counted too, so material numbers do not shift.
  mesh->SetSubMeshCount(static_cast<int>(subMeshes_.size()));
  for (size_t s = 0; s < subMeshes_.size(); ++s) mesh->SetTriangles(subMeshes_[s], static_cast<int>(s));
  mesh->RecalculateBounds();
  return mesh;
}

// A point is scaled first, then turned, then moved, so the scale acts along the shape's own axes.
// With scale 0.13 in y, a turn of 90 degrees about x and an offset of (0, -0.02, 0.05), the point
// (0, 1, 0) ends at (0, -0.02, 0.18).
Matrix4 Place(const Vector3& position, const Vector3& eulerDegrees, const Vector3& scale) {
  Matrix4 m = glm::translate(Matrix4(1), position);
  m = m * glm::mat4_cast(Math::Euler(eulerDegrees));
  return glm::scale(m, scale);
}

}  // namespace Penalty::Detail
