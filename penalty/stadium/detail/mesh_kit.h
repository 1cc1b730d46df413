// A small mesh assembler for the stadium's procedural models: appends built-in shapes
// (moved, turned and scaled by a matrix), quads and boxes into one mesh with several
// sub-meshes, with vertex colours for baked shading. A value used while building; the
// mesh it builds is shared by the renderers that draw it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace Penalty::Detail {

class MeshKit {
 public:
  explicit MeshKit(int subMeshCount = 1) : subMeshes_(static_cast<size_t>(subMeshCount)) {}

  // Appends every sub-mesh of `shape` into `subMesh`, placed by `transform` (no mirroring),
  // its uvs multiplied by `uvScale`, its vertices tinted `color`.
  void Add(const Terrace::Mesh& shape, const Terrace::Matrix4& transform, int subMesh = 0,
           Terrace::Vector4 color = {1, 1, 1, 1}, Terrace::Vector2 uvScale = {1, 1});
  // A flat four-cornered face; a, b, c, d go clockwise as seen from its front (a bottom
  // left, b top left, c top right, d bottom right). Uvs run from uv0 at a to uv1 at c.
  void AddQuad(const Terrace::Vector3& a, const Terrace::Vector3& b, const Terrace::Vector3& c,
               const Terrace::Vector3& d, int subMesh, Terrace::Vector4 color = {1, 1, 1, 1},
               Terrace::Vector2 uv0 = {0, 0}, Terrace::Vector2 uv1 = {1, 1});
  // The same with a colour per corner (a gradient of baked light).
  void AddQuad(const Terrace::Vector3 (&corners)[4], int subMesh, const Terrace::Vector4 (&colors)[4],
               Terrace::Vector2 uv0, Terrace::Vector2 uv1);
  // An axis-aligned box whose uvs are in metres divided by `metresPerTile` (a texture
  // repeats at the same size on every face); faces listed in `skipFaces` bits are left
  // out (1 -x, 2 +x, 4 -y, 8 +y, 16 -z, 32 +z).
  void AddBox(const Terrace::Vector3& center, const Terrace::Vector3& size, int subMesh,
              Terrace::Vector4 color = {1, 1, 1, 1}, float metresPerTile = 1, uint32_t skipFaces = 0);

  int VertexCount() const { return static_cast<int>(positions_.size()); }
  std::shared_ptr<Terrace::Mesh> Build(std::string name) const;

 private:
  uint32_t Vertex(const Terrace::Vector3& p, const Terrace::Vector3& n, const Terrace::Vector2& uv,
                  const Terrace::Vector4& c);

  std::vector<Terrace::Vector3> positions_, normals_;
  std::vector<Terrace::Vector2> uvs_;
  std::vector<Terrace::Vector4> colors_;
  std::vector<std::vector<uint32_t>> subMeshes_;
};

// Translation * rotation (Euler degrees) * scale.
Terrace::Matrix4 Place(const Terrace::Vector3& position, const Terrace::Vector3& eulerDegrees = {0, 0, 0},
                       const Terrace::Vector3& scale = {1, 1, 1});

}  // namespace Penalty::Detail
