// Our canonical 3D face, its texture layout, and the head pose that lays it on a face
// seen in a picture. Face designs are drawn for this layout. Plain data and maths; the
// face manager owns the mesh it draws, the tracker computes where its vertices go.
//
// Texture layout (a square texture, any size N, rows top first as in the picture file):
// the face seen from the front as in an unmirrored photo (the subject's right eye on the
// left), flat, as a designer paints it. In texture pixels the right eye's centre sits at
// (0.3077 N, 0.3846 N), the left eye's at (0.6923 N, 0.3846 N), the nose tip at
// (0.5 N, 0.5962 N), the mouth centre at (0.5 N, 0.7500 N), the chin at (0.5 N, 1.0531 N)
// and the ears at (0.0577 N, 0.5 N) and (0.9423 N, 0.5 N). The mesh covers the ellipse
// centred at (0.5 N, 0.5 N) with half-axes 0.47 N across and 0.5 N down (forehead to
// chin, clipped by the square); its outer rim fades into the skin. The eyes (the 68
// landmarks' eye outlines) and the mouth (the inner lip outline) are holes that open and
// close with the fan's eyes and mouth: paint there never covers them. Transparent
// pixels leave the skin as it is; the paint is shaded by the skin's own light.
//
// Canonical face frame: x right, y down, z away from the camera (into the head), one
// unit = the distance between the eyes' centres, origin between the eyes. Texture pixel
// (px, py) is the frame point (-1.3 + 2.6 px / N, -1.0 + 2.6 py / N); depth is a fixed
// shape of our own (Depth()): cheeks and jaw curve back, the nose stands out half a unit.
//
// The mesh's first 68 vertices are the 68 landmarks (face_landmarks.h) in their order.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "platform/face/face_detector.h"
#include "platform/face/face_landmarks.h"

namespace Terrace {

namespace FaceMesh {

inline constexpr float kFrameLeft = -1.3f;
inline constexpr float kFrameTop = -1.0f;
inline constexpr float kFrameSize = 2.6f;

// The six detector keypoints in the canonical frame, in the detector's order.
const std::array<Vector2, kFaceKeypointCount>& CanonicalKeypoints();
// The 68 landmarks of the neutral face (mouth closed, eyes open) in the canonical frame.
const FaceLandmarks& CanonicalLandmarks();
// The face's depth at a frame point (units, + into the head; 0 at the eyes' corners).
float Depth(Vector2 frame);
inline Vector3 Point3(Vector2 frame) { return {frame.x, frame.y, Depth(frame)}; }
// The corners of the texture square in the canonical frame: top left, top right, bottom
// right, bottom left.
std::array<Vector2, 4> Corners();
// Canonical frame point to texture coordinates (0,0 bottom left) and back.
Vector2 FrameToUv(Vector2 frame);

// The mesh's fixed parts, built once: vertices in the canonical frame (3D), texture
// coordinates, triangles, each vertex's opacity (the rim's feather), and the weights
// that carry the landmarks' movement to every vertex (vertex v moves by the sum over
// landmarks j of deform[v * 68 + j] times landmark j's movement; exact at the landmarks,
// smooth between them).
struct Model {
  std::vector<Vector3> vertices;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> triangles;
  std::vector<float> opacity;
  std::vector<float> deform;
  int VertexCount() const { return static_cast<int>(vertices.size()); }
};
const Model& Canonical();

// A mesh with the model's texture coordinates and triangles, its vertices laid flat in
// the frame (the face manager moves them every frame). The model comes from the face
// tracking module (face_tracking.h); without it the mesh is empty.
std::shared_ptr<Mesh> Create();

}  // namespace FaceMesh

// The pinhole camera a picture was taken with: focal length and centre in pixels.
struct CameraModel {
  float focal = 1, cx = 0, cy = 0;
  // A picture of width x height pixels whose longer side spans `fieldOfView` degrees.
  static CameraModel ForPicture(int width, int height, float fieldOfView);
  Vector2 Project(Vector3 camera) const { return {cx + focal * camera.x / camera.z, cy + focal * camera.y / camera.z}; }
};

// Where the canonical face is, in the camera's frame (x right, y down, z forward, the
// face frame's units): camera = rotation * frame + translation. Yaw turns about the
// picture's vertical (positive: the face turns towards the picture's right), pitch about
// its horizontal (positive: the chin goes down), roll about the view axis (positive:
// clockwise on the picture); degrees, applied roll then pitch then yaw.
struct HeadPose {
  glm::mat3 rotation{1.0f};
  Vector3 translation{0, 0, 10};
  float yaw = 0, pitch = 0, roll = 0;
  Vector3 ToCamera(Vector3 frame) const { return rotation * frame + translation; }
  static HeadPose FromAngles(float yaw, float pitch, float roll, Vector3 translation);
};

// The head pose that best lays the canonical landmarks on `points` (the rigid ones:
// brows, eyes, nose, mouth corners), from `guess` when there is one.
HeadPose FitHeadPose(const FaceLandmarks& points, const CameraModel& camera, const HeadPose* guess);

// The mesh's vertices on the picture for a face with these landmarks and pose: each
// vertex moved by the landmarks' deviation from the rigid pose (mouth, brows, eyelids),
// then projected. out[v] = (picture x, picture y, camera depth); out.size() must be the
// model's vertex count.
void PoseMesh(const FaceLandmarks& points, const HeadPose& pose, const CameraModel& camera, std::span<Vector3> out);

}  // namespace Terrace
