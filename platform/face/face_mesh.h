// Our canonical face mesh and its texture layout, and the pose that lays it on a face
// seen in a picture. Face designs are drawn for this layout. Plain data and maths; the
// face manager owns the mesh it draws.
//
// Texture layout (a square texture, any size N, rows top first as in the picture file):
// the face is seen from the front as in an unmirrored photo (the subject's right eye on
// the left). In texture pixels the right eye sits at (0.3077 N, 0.3846 N), the left eye
// at (0.6923 N, 0.3846 N), the nose tip at (0.5 N, 0.5962 N), the mouth centre at
// (0.5 N, 0.7692 N) and the ears at (0.0577 N, 0.5 N) and (0.9423 N, 0.5 N); the mesh
// covers the ellipse centred at (0.5 N, 0.5 N) with half-axes 0.47 N across and 0.5 N
// down (forehead to chin). Outside the ellipse nothing is drawn; transparent pixels
// leave the skin as it is.
//
// Canonical face frame: x right, y down, one unit = the distance between the eyes,
// origin between the eyes. Texture pixel (px, py) is the frame point
// (-1.3 + 2.6 px / N, -1.0 + 2.6 py / N).
#pragma once

#include <array>
#include <memory>
#include <span>

#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "platform/face/face_detector.h"

namespace Terrace {

namespace FaceMesh {

inline constexpr float kFrameLeft = -1.3f;
inline constexpr float kFrameTop = -1.0f;
inline constexpr float kFrameSize = 2.6f;

// The six keypoints in the canonical frame, in the detector's order.
const std::array<Vector2, kFaceKeypointCount>& CanonicalKeypoints();
// The corners of the texture square in the canonical frame: top left, top right, bottom
// right, bottom left.
std::array<Vector2, 4> Corners();
// Canonical frame point to texture coordinates (0,0 bottom left) and back.
Vector2 FrameToUv(Vector2 frame);

// The mesh in the frame's units with y flipped up (x, -y, 0), so that a transform of
// scale s, rotation -a about z and position (tx, -ty) shows it where FacePose puts it
// in a picture whose y runs down.
std::shared_ptr<Mesh> Create();

}  // namespace FaceMesh

// Where the canonical frame lies in a picture: picture = scale * R(rotation) * frame +
// position (pixels, y down; rotation in radians, positive turns x towards y).
struct FacePose {
  Vector2 position{0, 0};
  float rotation = 0;
  float scale = 1;
  Vector2 Apply(Vector2 frame) const;
};

// The similarity pose that best lays the canonical keypoints on `keypoints` (weighted
// least squares; the ears, often hidden by hair, count half).
FacePose FitFacePose(std::span<const Vector2, kFaceKeypointCount> keypoints);

}  // namespace Terrace
