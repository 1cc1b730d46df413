// Procedural meshes: the built-in shapes the scenes are made of. Each call builds a new
// mesh (one sub-mesh unless stated) with normals and uvs; sizes are metres, centred on
// the origin. Front faces wind clockwise as seen from outside (see mesh.h).
#pragma once

#include <memory>

#include "engine/render/mesh.h"

namespace Terrace::Shapes {

// Flat, in the XZ plane facing +y (a floor), width along x, depth along z.
std::shared_ptr<Mesh> Plane(float width = 10, float depth = 10, int segments = 1);
// Flat, in the XY plane facing -z (towards a camera looking along +z).
std::shared_ptr<Mesh> Quad(float width = 1, float height = 1);
// Six faces, each with the whole texture.
std::shared_ptr<Mesh> Box(const Vector3& size = {1, 1, 1});
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int longitudeSegments = 32, int latitudeSegments = 16);
// Normals and winding point inwards, for standing inside a 360° (equirectangular)
// picture: u = 0.5 straight ahead (+z), u grows to the right (+x) as seen from inside,
// v = 1 at the top. The picture reads unmirrored from the centre.
std::shared_ptr<Mesh> InvertedSphere(float radius = 10, int longitudeSegments = 64, int latitudeSegments = 32);
// Axis along y; sub-mesh 0 the side, sub-mesh 1 the two caps.
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2, int segments = 32);
// Axis along y; height includes the two hemispheres.
std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2, int segments = 24);
// A flat rectangle with rounded corners in the XY plane facing -z; uvs span its bounds.
std::shared_ptr<Mesh> RoundedPanel(float width, float height, float cornerRadius, int cornerSegments = 8);

}  // namespace Terrace::Shapes
