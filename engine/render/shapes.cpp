/*
 * Builds each shape by sampling a surface function over a grid, or by adding a fan of triangles
 * around a centre. Every public function fills a local Builder and ends with Build, which hands
 * the arrays to a new Mesh. Callers only supply positions, normals and uvs: Triangle picks the
 * winding from the normals, so outward and inward shapes share the same index code. Vertices are
 * repeated wherever two surfaces meet with different normals or uvs.
 */
#include "engine/render/shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Terrace::Shapes {

namespace {

struct Builder {
  // Parallel arrays: entry i of each belongs to vertex i, so vertices must go in through Add to
  // keep them the same length.
  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  // Starts with one empty sub-mesh; a shape that needs more must resize this before passing a
  // higher `sub` to Triangle, which indexes it unchecked.
  std::vector<std::vector<uint32_t>> subMeshes{1};

  uint32_t Add(const Vector3& p, const Vector3& n, const Vector2& uv) {
    positions.push_back(p);
    normals.push_back(n);
    uvs.push_back(uv);
    return static_cast<uint32_t>(positions.size() - 1);
  }
  // Adds a triangle, wound so its front faces the side its normals point to; drops
  // degenerate ones (at the poles of a sphere).
  void Triangle(uint32_t a, uint32_t b, uint32_t c, int sub = 0) {
    const Vector3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    // The length is twice the triangle's area, so this is an absolute cut-off that doesn't scale
    // with the mesh.
    if (glm::length(face) < 1e-10f) return;
    const Vector3 n = normals[a] + normals[b] + normals[c];
    auto& list = subMeshes[static_cast<size_t>(sub)];
    // Only the sign matters, so the summed normal needs no normalising. In Quad, the cell's
    // corners a, b, d give a face along +z while the normals point to -z, so the triangle is
    // stored as a, d, b.
    if (glm::dot(face, n) >= 0) {
      list.insert(list.end(), {a, b, c});
    } else {
      list.insert(list.end(), {a, c, b});
    }
  }
  // (nu+1) x (nv+1) vertices from f(u, v) with u, v in 0..1.
  void Grid(int nu, int nv, const std::function<void(float, float, Vector3&, Vector3&)>& f,
            const std::function<Vector2(float, float)>& uvOf, int sub = 0) {
    // Indices start after the vertices already present, which lets Box call Grid once per face on
    // the same Builder.
    const auto base = static_cast<uint32_t>(positions.size());
    for (int j = 0; j <= nv; ++j)
      for (int i = 0; i <= nu; ++i) {
        // nu and nv must be at least 1, or this divides by zero; callers clamp their counts or
        // pass constants.
        const float u = float(i) / float(nu), v = float(j) / float(nv);
        Vector3 p, n;
        f(u, v, p, n);
        Add(p, n, uvOf(u, v));
      }
    const auto row = static_cast<uint32_t>(nu + 1);
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        // Rows are nu + 1 vertices long. With nu = 2 and base = 0, cell i = 1, j = 0 has a = 1, b
        // = 2, c = 4, d = 5, giving triangles 1-2-5 and 1-5-4.
        const uint32_t a = base + uint32_t(j) * row + uint32_t(i), b = a + 1, c = a + row, d = c + 1;
        Triangle(a, b, d, sub);
        Triangle(a, d, c, sub);
      }
  }
  // Moves the arrays out, so a Builder is good for one mesh. The sub-mesh count is set before the
  // triangles that refer to it.
  std::shared_ptr<Mesh> Build() {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetUvs(std::move(uvs));
    mesh->SetSubMeshCount(static_cast<int>(subMeshes.size()));
    for (size_t s = 0; s < subMeshes.size(); ++s) mesh->SetTriangles(std::move(subMeshes[s]), static_cast<int>(s));
    return mesh;
  }
};

Vector2 Straight(float u, float v) { return {u, v}; }

}  // namespace

std::shared_ptr<Mesh> Plane(float width, float depth, int segments) {
  segments = std::max(segments, 1);
  Builder b;
  b.Grid(segments, segments,
         [&](float u, float v, Vector3& p, Vector3& n) {
           p = {(u - 0.5f) * width, 0, (v - 0.5f) * depth};
           n = {0, 1, 0};
         },
         Straight);
  return b.Build();
}

std::shared_ptr<Mesh> Quad(float width, float height) {
  Builder b;
  b.Grid(1, 1,
         [&](float u, float v, Vector3& p, Vector3& n) {
           p = {(u - 0.5f) * width, (v - 0.5f) * height, 0};
           n = {0, 0, -1};
         },
         Straight);
  return b.Build();
}

std::shared_ptr<Mesh> Box(const Vector3& size) {
  Builder b;
  const Vector3 h = size * 0.5f;
  // Each face: its normal and two in-plane axes (right and up as seen from outside).
  struct Face {
    Vector3 normal, right, up;
  } faces[] = {
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  for (const Face& f : faces)
    b.Grid(1, 1,
           [&](float u, float v, Vector3& p, Vector3& n) {
             // The bracket gives a corner of a cube reaching from -1 to 1, then h scales each
             // axis. For the first face, u = 0 and v = 1 give (-1, 1, -1), or (-0.5, 0.5, -0.5)
             // for a unit box.
             p = (f.normal + f.right * (u * 2 - 1) + f.up * (v * 2 - 1)) * h;
             n = f.normal;
           },
           Straight);
  return b.Build();
}

namespace {
// The u = 0 and u = 1 columns share positions but keep separate uvs, so the texture can wrap round
// without running backwards in the last column.
std::shared_ptr<Mesh> SphereImpl(float radius, int lon, int lat, bool inside) {
  lon = std::max(lon, 3);
  lat = std::max(lat, 2);
  Builder b;
  b.Grid(lon, lat,
         [&](float u, float v, Vector3& p, Vector3& n) {
           // Flipping the sign keeps the picture unmirrored from either side: u = 0.75 lands on +x
           // from inside and on -x from outside, while u = 0.5 is +z in both.
           const float phi = (inside ? (u - 0.5f) : (0.5f - u)) * 2 * Math::Pi;
           const float theta = (v - 0.5f) * Math::Pi;
           const Vector3 dir{std::cos(theta) * std::sin(phi), std::sin(theta), std::cos(theta) * std::cos(phi)};
           p = dir * radius;
           n = inside ? -dir : dir;
         },
         Straight);
  return b.Build();
}
}  // namespace

std::shared_ptr<Mesh> Sphere(float radius, int lon, int lat) { return SphereImpl(radius, lon, lat, false); }
std::shared_ptr<Mesh> InvertedSphere(float radius, int lon, int lat) { return SphereImpl(radius, lon, lat, true); }

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  Builder b;
  // Needed before the caps are added, since they go to sub-mesh 1.
  b.subMeshes.resize(2);
  b.Grid(segments, 1,
         [&](float u, float v, Vector3& p, Vector3& n) {
           const float phi = (0.5f - u) * 2 * Math::Pi;
           n = {std::sin(phi), 0, std::cos(phi)};
           p = Vector3{n.x * radius, (v - 0.5f) * height, n.z * radius};
         },
         Straight);
  for (float side : {1.0f, -1.0f}) {
    const Vector3 normal{0, side, 0};
    // The caps get their own vertices because their normals point along y, not outwards like the
    // side's.
    const uint32_t centre = b.Add({0, side * height * 0.5f, 0}, normal, {0.5f, 0.5f});
    const auto first = static_cast<uint32_t>(b.positions.size());
    // The last ring vertex repeats the first, so the fan below can use i + 1 without wrapping.
    for (int i = 0; i <= segments; ++i) {
      const float phi = float(i) / float(segments) * 2 * Math::Pi;
      const float x = std::sin(phi), z = std::cos(phi);
      b.Add({x * radius, side * height * 0.5f, z * radius}, normal, {0.5f + x * 0.5f, 0.5f + z * 0.5f});
    }
    // Both caps list the ring in the same order; Triangle reverses one of them from its normal.
    for (int i = 0; i < segments; ++i) b.Triangle(centre, first + uint32_t(i), first + uint32_t(i) + 1, 1);
  }
  return b.Build();
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments) {
  segments = std::max(segments, 4);
  const int cap = std::max(segments / 4, 2);  // latitude rows per hemisphere
  // Half the length of the straight part: height 2 and radius 0.5 give 0.5. If the height is under
  // two radii this is 0 and the shape becomes a sphere of the given radius.
  const float half = std::max(height * 0.5f - radius, 0.0f);
  Builder b;
  // One surface of revolution: rows 0..cap the lower hemisphere, cap+1..2cap+1 the upper.
  const int rows = 2 * cap + 1;
  // The equator appears twice, as rows cap and cap + 1, and the strip between them is the straight
  // side. With half = 0 those rows coincide and Triangle drops the strip.
  b.Grid(segments, rows,
         [&](float u, float v, Vector3& p, Vector3& n) {
           // Recovers the row number from v; rounding matters because the float product may fall
           // just below a whole number.
           const int row = static_cast<int>(std::lround(v * float(rows)));
           const bool upper = row > cap;
           const float theta = upper ? float(row - cap - 1) / float(cap) * Math::Pi * 0.5f
                                     : (float(row) / float(cap) - 1) * Math::Pi * 0.5f;
           const float phi = (0.5f - u) * 2 * Math::Pi;
           n = {std::cos(theta) * std::sin(phi), std::sin(theta), std::cos(theta) * std::cos(phi)};
           p = n * radius + Vector3{0, upper ? half : -half, 0};
         },
         [&](float u, float) { return Vector2{u, 0}; });
  // v along the height, from the positions.
  for (size_t i = 0; i < b.positions.size(); ++i)
    b.uvs[i].y = height > 0 ? b.positions[i].y / std::max(height, 2 * radius) + 0.5f : 0.5f;
  return b.Build();
}

std::shared_ptr<Mesh> RoundedPanel(float width, float height, float cornerRadius, int cornerSegments) {
  // Limits the radius to half the shorter side so the corner centres can't cross: a 2 x 1 panel
  // asked for 0.8 gets 0.5.
  cornerRadius = std::clamp(cornerRadius, 0.0f, std::min(width, height) * 0.5f);
  cornerSegments = std::max(cornerSegments, 1);
  Builder b;
  const Vector3 normal{0, 0, -1};
  auto uvOf = [&](float x, float y) { return Vector2{x / width + 0.5f, y / height + 0.5f}; };
  const uint32_t centre = b.Add({0, 0, 0}, normal, {0.5f, 0.5f});
  const float hx = width * 0.5f - cornerRadius, hy = height * 0.5f - cornerRadius;
  // Corners counter-clockwise from top right; each sweeps a quarter turn.
  const Vector2 centres[4] = {{hx, hy}, {-hx, hy}, {-hx, -hy}, {hx, -hy}};
  const auto first = static_cast<uint32_t>(b.positions.size());
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i <= cornerSegments; ++i) {
      // Corner c starts at c quarter turns: c = 1, halfway through its steps, gives 135 degrees,
      // the top left.
      const float a = (float(c) + float(i) / float(cornerSegments)) * Math::Pi * 0.5f;
      const float x = centres[c].x + std::cos(a) * cornerRadius, y = centres[c].y + std::sin(a) * cornerRadius;
      b.Add({x, y, 0}, normal, uvOf(x, y));
    }
  const auto count = static_cast<uint32_t>(b.positions.size()) - first;
  // The modulo joins the last outline point to the first. With radius 0 each corner's points
  // coincide, and Triangle drops the empty slices between them.
  for (uint32_t i = 0; i < count; ++i) b.Triangle(centre, first + i, first + (i + 1) % count);
  return b.Build();
}

}  // namespace Terrace::Shapes
