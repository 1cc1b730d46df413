/*
 * Builds the flat face mesh and works out how to lay it on a detected face. The mesh is a grid
 * over the texture square, trimmed to an ellipse, with texture coordinates derived from the same
 * frame constants. The fit compares detected keypoints with the canonical ones and yields a turn,
 * a scale and an offset. Both halves share one canonical frame, so changing its constants or
 * keypoints moves the texture against the face.
 */
#include "platform/face/face_mesh.h"

#include <cmath>
#include <vector>

namespace Terrace {

namespace FaceMesh {

namespace {
constexpr int kGrid = 20;  // cells across the texture square
constexpr float kWeights[kFaceKeypointCount] = {1, 1, 1, 1, 0.5f, 0.5f};

bool InsideFace(Vector2 uvTopDown) {
  const float dx = (uvTopDown.x - 0.5f) / 0.47f, dy = (uvTopDown.y - 0.5f) / 0.5f;
  return dx * dx + dy * dy <= 1.0f;
}
}  // namespace

const std::array<Vector2, kFaceKeypointCount>& CanonicalKeypoints() {
  static const std::array<Vector2, kFaceKeypointCount> points{
      Vector2{-0.5f, 0}, Vector2{0.5f, 0}, Vector2{0, 0.55f}, Vector2{0, 1.0f}, Vector2{-1.15f, 0.3f},
      Vector2{1.15f, 0.3f}};
  return points;
}

std::array<Vector2, 4> Corners() {
  const float l = kFrameLeft, t = kFrameTop, r = kFrameLeft + kFrameSize, b = kFrameTop + kFrameSize;
  return {Vector2{l, t}, Vector2{r, t}, Vector2{r, b}, Vector2{l, b}};
}

Vector2 FrameToUv(Vector2 frame) {
  // V is flipped because the frame's y runs down while texture coordinates start at the bottom.
  // The right eye at (-0.5, 0) gives u = 0.8 / 2.6 = 0.3077 and v = 1 - 1 / 2.6 = 0.6154.
  return {(frame.x - kFrameLeft) / kFrameSize, 1.0f - (frame.y - kFrameTop) / kFrameSize};
}

std::shared_ptr<Mesh> Create() {
  // A grid over the texture square; the cells whose centre lies inside the face ellipse.
  std::vector<Vector3> positions;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> triangles;
  const int n = kGrid + 1;
  positions.reserve(static_cast<size_t>(n * n));
  uvs.reserve(static_cast<size_t>(n * n));
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      const Vector2 topDown{static_cast<float>(col) / kGrid, static_cast<float>(row) / kGrid};
      const Vector2 frame{kFrameLeft + topDown.x * kFrameSize, kFrameTop + topDown.y * kFrameSize};
      // Vertices are stored for the whole grid, including those outside the ellipse, so that the
      // index arithmetic below stays regular.
      positions.push_back({frame.x, -frame.y, 0});
      uvs.push_back(FrameToUv(frame));
    }
  for (int row = 0; row < kGrid; ++row)
    for (int col = 0; col < kGrid; ++col) {
      const Vector2 centre{(static_cast<float>(col) + 0.5f) / kGrid, (static_cast<float>(row) + 0.5f) / kGrid};
      if (!InsideFace(centre)) continue;
      // Vertices lie row by row, 21 to a row: the cell in row 1, column 2 starts at vertex 23 and
      // has vertex 44 below it.
      const auto i = static_cast<uint32_t>(row * n + col);
      const auto down = i + static_cast<uint32_t>(n);
      // Clockwise as seen from the camera (looking along +z at the face's front).
      triangles.insert(triangles.end(), {i, i + 1, down, i + 1, down + 1, down});
    }
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices(std::move(positions));
  mesh->SetUvs(std::move(uvs));
  mesh->SetTriangles(std::move(triangles));
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace FaceMesh

Vector2 FacePose::Apply(Vector2 frame) const {
  const float c = std::cos(rotation), s = std::sin(rotation);
  return position + scale * Vector2{c * frame.x - s * frame.y, s * frame.x + c * frame.y};
}

FacePose FitFacePose(std::span<const Vector2, kFaceKeypointCount> keypoints) {
  const auto& canonical = FaceMesh::CanonicalKeypoints();
  float total = 0;
  Vector2 meanC{0, 0}, meanP{0, 0};
  for (size_t i = 0; i < kFaceKeypointCount; ++i) {
    total += FaceMesh::kWeights[i];
    meanC += FaceMesh::kWeights[i] * canonical[i];
    meanP += FaceMesh::kWeights[i] * keypoints[i];
  }
  meanC /= total;
  meanP /= total;
  // For points that are exactly s times the canonical ones turned by a, dot is s cos(a) spread and
  // cross is s sin(a) spread. So atan2 recovers a, and their length over spread recovers s.
  // Keypoints at twice the canonical size with no turn give rotation 0 and scale 2.
  float dot = 0, cross = 0, spread = 0;
  for (size_t i = 0; i < kFaceKeypointCount; ++i) {
    const Vector2 c = canonical[i] - meanC, p = keypoints[i] - meanP;
    const float w = FaceMesh::kWeights[i];
    dot += w * (c.x * p.x + c.y * p.y);
    cross += w * (c.x * p.y - c.y * p.x);
    spread += w * (c.x * c.x + c.y * c.y);
  }
  FacePose pose;
  pose.rotation = std::atan2(cross, dot);
  pose.scale = std::sqrt(dot * dot + cross * cross) / spread;
  pose.position = {0, 0};
  // With the position still zero, Apply only turns and scales, so the difference is the offset
  // that carries the canonical mean onto the detected mean.
  pose.position = meanP - pose.Apply(meanC);
  return pose;
}

}  // namespace Terrace
