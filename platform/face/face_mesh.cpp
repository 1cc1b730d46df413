/*
 * Builds a flat face mesh once, gives it depth by formula, and lays it on a photographed face.
 * Build triangulates the landmarks, a grid and a rim, and precomputes how strongly each landmark
 * pulls on each vertex. For a picture, FitHeadPose first finds the rigid head pose from landmarks
 * that hardly move with expression. PoseMesh then measures how far the landmarks stray from that
 * rigid face, spreads the offsets through the precomputed weights and projects the result. Both
 * work in face units, where the eye centres are 1 apart, with y down and smaller z nearer the
 * camera.
 */
#include "platform/face/face_mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace Terrace {

namespace FaceMesh {

namespace {

constexpr float kSpacing = 0.1f;  // grid step of the mesh's vertices, face units
constexpr float kRimFeather = 0.12f;  // the rim fades over this much of the face, units
constexpr float kEllipseX = 0.47f * kFrameSize, kEllipseY = 0.5f * kFrameSize;
constexpr Vector2 kEllipseCentre{kFrameLeft + 0.5f * kFrameSize, kFrameTop + 0.5f * kFrameSize};

// How far out a point lies: 1 on the rim of the face ellipse.
float EllipseRadius(Vector2 p) {
  const Vector2 d = p - kEllipseCentre;
  return std::sqrt((d.x / kEllipseX) * (d.x / kEllipseX) + (d.y / kEllipseY) * (d.y / kEllipseY));
}

// Even-odd test: a ray from p towards +x flips the answer at each edge it crosses. The y
// comparison skips horizontal edges, so the division never meets a zero height. An empty polygon
// gives false, as the loop does not run.
bool InsidePolygon(Vector2 p, std::span<const Vector2> polygon) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Vector2 a = polygon[i], b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// The holes: the two eyes' outlines and the inner lips' outline.
std::array<std::vector<Vector2>, 3> Holes(const FaceLandmarks& points) {
  std::array<std::vector<Vector2>, 3> holes;
  for (int i = 36; i < 42; ++i) holes[0].push_back(points[static_cast<size_t>(i)]);
  for (int i = 42; i < 48; ++i) holes[1].push_back(points[static_cast<size_t>(i)]);
  for (int i = 60; i < 68; ++i) holes[2].push_back(points[static_cast<size_t>(i)]);
  return holes;
}

// The spline kernel r² log r tends to 0 at r = 0, but computing it there would give 0 times minus
// infinity, which is NaN. The cut-off matters because the system's diagonal and the landmark
// vertices hit r = 0.
float ThinPlate(float r) { return r > 1e-6f ? r * r * std::log(r) : 0.0f; }

Model Build() {
  Model model;
  const FaceLandmarks& marks = CanonicalLandmarks();
  // The landmarks go in first and in order, so vertex j is landmark j. PoseMesh reads
  // model.vertices[j] on that basis; new points must be added after them.
  std::vector<Vector2> flat(marks.begin(), marks.end());
  // The points of the eye and mouth outlines half-way between landmarks, so that the
  // triangles keep to the outlines.
  auto between = [&](int first, int count) {
    // The modulo closes the outline: for the right eye, i = 5 pairs landmark 41 with 36.
    for (int i = 0; i < count; ++i)
      flat.push_back((marks[static_cast<size_t>(first + i)] + marks[static_cast<size_t>(first + (i + 1) % count)]) * 0.5f);
  };
  between(36, 6);
  between(42, 6);
  between(60, 8);
  const auto holes = Holes(marks);
  auto inHole = [&](Vector2 p) {
    return std::any_of(holes.begin(), holes.end(), [&](const std::vector<Vector2>& h) { return InsidePolygon(p, h); });
  };
  // A grid inside the ellipse, clear of the landmarks and the holes.
  const size_t fixedCount = flat.size();
  // The small slack on both limits keeps the last row and column when repeated float additions
  // overshoot slightly.
  for (float y = kFrameTop; y <= kFrameTop + kFrameSize + 1e-4f; y += kSpacing)
    for (float x = kFrameLeft; x <= kFrameLeft + kFrameSize + 1e-4f; x += kSpacing) {
      const Vector2 p{x, y};
      // The margin stops the grid 0.04 units short of the rim on the vertical axis, leaving room
      // for the rim points added below.
      if (EllipseRadius(p) > 1 - 0.4f * kSpacing / kEllipseY || inHole(p)) continue;
      bool clear = true;
      // Grid points within 0.045 units of a landmark or half-way point are dropped, as they would
      // make sliver triangles. The check stops at fixedCount because grid points are already a
      // full step apart.
      for (size_t i = 0; i < fixedCount && clear; ++i) clear = glm::length(flat[i] - p) > 0.45f * kSpacing;
      if (clear) flat.push_back(p);
    }
  // The rim, where the paint has faded out.
  const int rim = static_cast<int>(std::ceil(2 * 3.14159265f * kEllipseY / kSpacing));
  // The count comes from a circle of the ellipse's longer radius, so neighbouring rim points are
  // at most about one grid step apart.
  for (int i = 0; i < rim; ++i) {
    const float a = 2 * 3.14159265f * static_cast<float>(i) / static_cast<float>(rim);
    flat.push_back(kEllipseCentre + Vector2{kEllipseX * std::cos(a), kEllipseY * std::sin(a)});
  }

  // Delaunay triangles over every point, less those outside the face or in a hole.
  cv::Subdiv2D subdiv(cv::Rect(-4, -4, 8, 8));
  // Finds a vertex number from its coordinates, since the triangle list holds only positions.
  // Exact float keys work because the subdivision returns the coordinates it was given; a corner
  // that is not one of our points, such as those of its outer bounding triangle, finds no match
  // and its triangle is skipped.
  std::map<std::pair<float, float>, uint32_t> index;
  for (size_t i = 0; i < flat.size(); ++i) {
    subdiv.insert(cv::Point2f(flat[i].x, flat[i].y));
    index[{flat[i].x, flat[i].y}] = static_cast<uint32_t>(i);
  }
  std::vector<cv::Vec6f> triangles;
  subdiv.getTriangleList(triangles);
  for (const cv::Vec6f& t : triangles) {
    std::array<uint32_t, 3> ids{};
    bool known = true;
    for (int k = 0; k < 3 && known; ++k) {
      const auto it = index.find({t[2 * k], t[2 * k + 1]});
      known = it != index.end();
      if (known) ids[static_cast<size_t>(k)] = it->second;
    }
    if (!known) continue;
    const Vector2 a = flat[ids[0]], b = flat[ids[1]], c = flat[ids[2]];
    const Vector2 centre = (a + b + c) / 3.0f;
    // Delaunay fills the whole convex hull, eyes and mouth included, so triangles are judged by
    // their centroid. The half-way points on the outlines keep triangles from straddling a hole's
    // edge.
    if (EllipseRadius(centre) > 1 || inHole(centre)) continue;
    // Clockwise as seen from the camera, with the frame's y down: positive cross product.
    const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(cross) < 1e-7f) continue;
    // Swapping two corners reverses the winding. For example (0,0), (1,0), (0,1) has cross product
    // 1 and stays; (0,0), (0,1), (1,0) has -1 and is swapped.
    if (cross < 0) std::swap(ids[1], ids[2]);
    model.triangles.insert(model.triangles.end(), ids.begin(), ids.end());
  }

  for (const Vector2& p : flat) {
    model.vertices.push_back(Point3(p));
    model.uvs.push_back(FrameToUv(p));
    // Opacity is 0 on the rim and reaches 1 at 0.12 units inside it, measured on the vertical
    // axis; 0.06 units in gives 0.5.
    model.opacity.push_back(std::clamp((1 - EllipseRadius(p)) * kEllipseY / kRimFeather, 0.0f, 1.0f));
  }

  // Thin-plate spline weights from the landmarks to every vertex. Anchors around the
  // face that never move keep the forehead and the rim with the rigid head.
  std::vector<Vector2> controls(marks.begin(), marks.end());
  // The anchors sit 20 percent outside the ellipse and have zero displacement, so the landmarks'
  // pull dies away towards them.
  constexpr int kAnchors = 16;
  for (int i = 0; i < kAnchors; ++i) {
    const float a = 2 * 3.14159265f * static_cast<float>(i) / kAnchors;
    controls.push_back(kEllipseCentre + 1.2f * Vector2{kEllipseX * std::cos(a), kEllipseY * std::sin(a)});
  }
  // 68 landmarks and 16 anchors make n = 84, and three more rows hold the affine part (1, x, y),
  // so the system is 87 by 87.
  const int n = static_cast<int>(controls.size());
  cv::Mat system = cv::Mat::zeros(n + 3, n + 3, CV_64F);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      system.at<double>(i, j) = ThinPlate(glm::length(controls[static_cast<size_t>(i)] - controls[static_cast<size_t>(j)]));
    const double row[3] = {1, controls[static_cast<size_t>(i)].x, controls[static_cast<size_t>(i)].y};
    for (int k = 0; k < 3; ++k) system.at<double>(i, n + k) = system.at<double>(n + k, i) = row[k];
  }
  cv::Mat inverse;
  // With zeros down its diagonal the matrix is not positive definite, which rules out Cholesky.
  // SVD copes, and yields a pseudo-inverse if the matrix is close to singular.
  cv::invert(system, inverse, cv::DECOMP_SVD);
  model.deform.assign(flat.size() * kLandmarkCount, 0.0f);
  std::vector<double> kernel(static_cast<size_t>(n) + 3);
  for (size_t v = 0; v < flat.size(); ++v) {
    for (int j = 0; j < n; ++j) kernel[static_cast<size_t>(j)] = ThinPlate(glm::length(flat[v] - controls[static_cast<size_t>(j)]));
    kernel[static_cast<size_t>(n)] = 1;
    kernel[static_cast<size_t>(n) + 1] = flat[v].x;
    kernel[static_cast<size_t>(n) + 2] = flat[v].y;
    // A vertex's displacement is kernel * inverse * (control displacements, then three zeros). The
    // weight of landmark j is therefore the kernel times column j. The anchors' columns would
    // multiply zero, so they are not stored. At landmark j's own vertex this comes to about 1 for
    // j and 0 for the others.
    for (int j = 0; j < kLandmarkCount; ++j) {
      double w = 0;
      for (int a = 0; a < n + 3; ++a) w += kernel[static_cast<size_t>(a)] * inverse.at<double>(a, j);
      model.deform[v * kLandmarkCount + static_cast<size_t>(j)] = static_cast<float>(w);
    }
  }
  return model;
}

}  // namespace

// Listed in FaceKeypoint order, with the origin midway between the eyes.
const std::array<Vector2, kFaceKeypointCount>& CanonicalKeypoints() {
  static const std::array<Vector2, kFaceKeypointCount> points{
      Vector2{-0.5f, 0}, Vector2{0.5f, 0}, Vector2{0, 0.55f}, Vector2{0, 0.95f}, Vector2{-1.15f, 0.3f},
      Vector2{1.15f, 0.3f}};
  return points;
}

// The order must match the fitted landmarks index for index. The six points of each eye average to
// x = -0.5 and 0.5 with y about 0, which sets the unit that FitHeadPose's fallback relies on.
const FaceLandmarks& CanonicalLandmarks() {
  // Measured on a frontal face, made symmetric, the mouth closed.
  static const FaceLandmarks points{
      Vector2{-1.061f, 0.075f}, {-1.038f, 0.353f}, {-1.003f, 0.607f}, {-0.957f, 0.884f}, {-0.877f, 1.138f},
      {-0.726f, 1.368f}, {-0.507f, 1.553f}, {-0.265f, 1.703f}, {0.000f, 1.738f}, {0.265f, 1.703f},
      {0.507f, 1.553f}, {0.726f, 1.368f}, {0.877f, 1.138f}, {0.957f, 0.884f}, {1.003f, 0.607f},
      {1.038f, 0.353f}, {1.061f, 0.075f},
      {-0.900f, -0.166f}, {-0.785f, -0.293f}, {-0.600f, -0.327f}, {-0.415f, -0.304f}, {-0.231f, -0.235f},
      {0.231f, -0.235f}, {0.415f, -0.304f}, {0.600f, -0.327f}, {0.785f, -0.293f}, {0.900f, -0.166f},
      {0.000f, -0.017f}, {0.000f, 0.192f}, {0.000f, 0.376f}, {0.000f, 0.560f},
      {-0.231f, 0.665f}, {-0.115f, 0.699f}, {0.000f, 0.722f}, {0.115f, 0.699f}, {0.231f, 0.665f},
      {-0.692f, -0.004f}, {-0.577f, -0.073f}, {-0.416f, -0.073f}, {-0.300f, 0.042f}, {-0.438f, 0.054f},
      {-0.576f, 0.054f},
      {0.300f, 0.042f}, {0.416f, -0.073f}, {0.577f, -0.073f}, {0.692f, -0.004f}, {0.576f, 0.054f},
      {0.438f, 0.054f},
      {-0.507f, 0.862f}, {-0.323f, 0.850f}, {-0.139f, 0.849f}, {0.000f, 0.883f}, {0.139f, 0.849f},
      {0.323f, 0.850f}, {0.507f, 0.862f}, {0.334f, 0.990f}, {0.150f, 1.090f}, {0.000f, 1.110f},
      {-0.150f, 1.090f}, {-0.334f, 0.990f},
      {-0.438f, 0.880f}, {-0.127f, 0.925f}, {0.000f, 0.945f}, {0.127f, 0.925f}, {0.438f, 0.880f},
      {0.127f, 0.965f}, {0.000f, 0.985f}, {-0.127f, 0.965f}};
  return points;
}

// Smaller values are nearer the camera. At the nose tip (0, 0.56) the ridge is at its full 1, so
// the nose term takes off 0.05 + 0.5 and the lip term about 0.013, giving roughly -0.563.
float Depth(Vector2 p) {
  // Cheeks and jaw curve back; the forehead above the brows leans back; the nose (a
  // ridge from the bridge to the tip, then the nostrils) and the lips stand out.
  const float forehead = std::max(0.0f, -0.3f - p.y);
  float depth = 0.85f * p.x * p.x + 0.6f * forehead * forehead + 0.08f * std::max(0.0f, p.y - 1.2f);
  // The ridge: from between the brows, a third of the tip's height at the bridge, up to
  // the tip, then down fast to the lip.
  const float alongNose = p.y < 0 ? 0.35f * std::clamp((p.y + 0.35f) / 0.35f, 0.0f, 1.0f)
                          : p.y < 0.56f ? 0.35f + 0.65f * p.y / 0.56f
                                        : std::exp(-((p.y - 0.56f) / 0.14f) * ((p.y - 0.56f) / 0.14f));
  // The ridge widens from 0.12 at the bridge to 0.22 at the tip. Its height pieces meet at 0.35
  // for y = 0 and at 1 for y = 0.56, so the profile has no step there.
  const float noseWidth = 0.12f + 0.1f * std::clamp(p.y / 0.56f, 0.0f, 1.0f);
  depth -= 0.05f + 0.5f * alongNose * std::exp(-(p.x / noseWidth) * (p.x / noseWidth));
  depth -= 0.15f * std::exp(-(p.x / 0.45f) * (p.x / 0.45f) - ((p.y - 0.95f) / 0.25f) * ((p.y - 0.95f) / 0.25f));
  return depth;
}

std::array<Vector2, 4> Corners() {
  const float l = kFrameLeft, t = kFrameTop, r = kFrameLeft + kFrameSize, b = kFrameTop + kFrameSize;
  return {Vector2{l, t}, Vector2{r, t}, Vector2{r, b}, Vector2{l, b}};
}

// The frame's y runs down and v runs up, so the top edge maps to v = 1 and the bottom edge to v =
// 0.
Vector2 FrameToUv(Vector2 frame) {
  return {(frame.x - kFrameLeft) / kFrameSize, 1.0f - (frame.y - kFrameTop) / kFrameSize};
}

// Built on the first call, which pays for the triangulation and the matrix inversion; later calls
// return the same model.
const Model& Canonical() {
  static const Model model = Build();
  return model;
}

}  // namespace FaceMesh

// The field of view is the full angle in degrees across the longer side, hence the division by 360
// to get half of it in radians. A 640x480 picture at 90 degrees gives a focal length of 320 and
// the centre (320, 240).
CameraModel CameraModel::ForPicture(int width, int height, float fieldOfView) {
  const float half = static_cast<float>(std::max(width, height)) / 2;
  return {half / std::tan(fieldOfView * 3.14159265f / 360), static_cast<float>(width) / 2,
          static_cast<float>(height) / 2};
}

namespace {
// glm indexes column first and OpenCV row first, so the indices swap here and in ToCv.
glm::mat3 FromCv(const cv::Matx33d& m) {
  glm::mat3 r;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r[col][row] = static_cast<float>(m(row, col));
  return r;
}
cv::Matx33d ToCv(const glm::mat3& m) {
  cv::Matx33d r;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r(row, col) = m[col][row];
  return r;
}
constexpr float kDegrees = 180.0f / 3.14159265f;

void SetAngles(HeadPose& pose) {
  // rotation = Ry(-yaw) Rx(pitch) Rz(roll)
  const glm::mat3& r = pose.rotation;
  // The clamp keeps a rounding error just past 1 from turning asin into NaN. Pitch comes out
  // within -90..90; near either end the arguments of both atan2 calls shrink to zero, and yaw and
  // roll can no longer be told apart.
  pose.pitch = std::asin(std::clamp(-r[2][1], -1.0f, 1.0f)) * kDegrees;
  pose.roll = std::atan2(r[0][1], r[1][1]) * kDegrees;
  pose.yaw = -std::atan2(r[2][0], r[2][2]) * kDegrees;
}

// The landmarks that move least with the face's expression.
constexpr int kRigid[] = {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                          32, 33, 34, 35, 36, 39, 42, 45, 48, 54};
}  // namespace

// Angles are in degrees. They are read back from the finished matrix, so the stored ones may
// differ from those passed in: a pitch of 100 returns as 80, with yaw and roll turned by 180.
HeadPose HeadPose::FromAngles(float yaw, float pitch, float roll, Vector3 translation) {
  const float a = -yaw / kDegrees, p = pitch / kDegrees, q = roll / kDegrees;
  const cv::Matx33d ry(std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a));
  const cv::Matx33d rx(1, 0, 0, 0, std::cos(p), -std::sin(p), 0, std::sin(p), std::cos(p));
  const cv::Matx33d rz(std::cos(q), -std::sin(q), 0, std::sin(q), std::cos(q), 0, 0, 0, 1);
  HeadPose pose;
  pose.rotation = FromCv(ry * rx * rz);
  pose.translation = translation;
  SetAngles(pose);
  return pose;
}

HeadPose FitHeadPose(const FaceLandmarks& points, const CameraModel& camera, const HeadPose* guess) {
  std::vector<cv::Point3d> object;
  std::vector<cv::Point2d> image;
  const FaceLandmarks& canonical = FaceMesh::CanonicalLandmarks();
  for (int i : kRigid) {
    const Vector3 p = FaceMesh::Point3(canonical[static_cast<size_t>(i)]);
    object.emplace_back(p.x, p.y, p.z);
    image.emplace_back(points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y);
  }
  const cv::Matx33d k(camera.focal, 0, camera.cx, 0, camera.focal, camera.cy, 0, 0, 1);
  cv::Mat rvec, tvec;
  bool ok = false;
  try {
    // With a guess, the iterative solver refines from it directly. Without one, EPnP supplies the
    // starting pose and the same solver refines that.
    if (guess) {
      cv::Rodrigues(ToCv(guess->rotation), rvec);
      tvec = (cv::Mat_<double>(3, 1) << guess->translation.x, guess->translation.y, guess->translation.z);
      ok = cv::solvePnP(object, image, k, cv::noArray(), rvec, tvec, true, cv::SOLVEPNP_ITERATIVE);
    } else {
      ok = cv::solvePnP(object, image, k, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_EPNP) &&
           cv::solvePnP(object, image, k, cv::noArray(), rvec, tvec, true, cv::SOLVEPNP_ITERATIVE);
    }
  } catch (const cv::Exception&) {
    // An OpenCV error counts as a failed fit, so the caller still gets a pose from the fallback
    // below.
    ok = false;
  }
  HeadPose pose;
  // A face at or behind the camera is rejected too. The order of the test matters: tvec may be
  // empty when the solver failed.
  if (!ok || tvec.at<double>(2) <= 0) {
    // A frontal face at the landmarks' size: the eyes' distance on the picture.
    const float eyes = std::max(1.0f, glm::length(Landmark::EyeCentre(points, false) - Landmark::EyeCentre(points, true)));
    const Vector2 mid = (Landmark::EyeCentre(points, false) + Landmark::EyeCentre(points, true)) * 0.5f;
    // Eyes 1 unit apart span focal / z pixels, so focal 800 and eyes 80 pixels apart give z = 10.
    // A midpoint 40 pixels right of the centre then gives x = 0.5. The 1 pixel floor on the
    // distance keeps z finite.
    const float z = camera.focal / eyes;
    return HeadPose::FromAngles(0, 0, 0, {(mid.x - camera.cx) * z / camera.focal, (mid.y - camera.cy) * z / camera.focal, z});
  }
  cv::Matx33d r;
  cv::Rodrigues(rvec, r);
  pose.rotation = FromCv(r);
  pose.translation = {static_cast<float>(tvec.at<double>(0)), static_cast<float>(tvec.at<double>(1)),
                      static_cast<float>(tvec.at<double>(2))};
  SetAngles(pose);
  return pose;
}

void PoseMesh(const FaceLandmarks& points, const HeadPose& pose, const CameraModel& camera, std::span<Vector3> out) {
  const FaceMesh::Model& model = FaceMesh::Canonical();
  const auto count = static_cast<size_t>(model.VertexCount());
  // The caller must size the output to the vertex count; otherwise nothing is written.
  if (out.size() != count) return;
  // Each landmark's deviation from the rigid face, carried back into the face's frame
  // (on the plane facing the camera at the landmark's depth).
  std::array<Vector3, kLandmarkCount> moved{};
  // The inverse of a rotation is its transpose, so this turns camera directions back into face
  // directions.
  const glm::mat3 back = glm::transpose(pose.rotation);
  for (size_t j = 0; j < kLandmarkCount; ++j) {
    const Vector3 c = pose.ToCamera(model.vertices[j]);
    const Vector2 residual = points[j] - camera.Project(c);
    // Pixels become face units at the landmark's depth: 8 pixels at z = 10 with focal 800 is 0.1
    // units. The zero z leaves depth to the rigid pose, since one picture cannot show it.
    moved[j] = back * Vector3{residual.x * c.z / camera.focal, residual.y * c.z / camera.focal, 0};
  }
  for (size_t v = 0; v < count; ++v) {
    Vector3 p = model.vertices[v];
    const float* w = &model.deform[v * kLandmarkCount];
    // The offsets are added before posing, because both the weights and the offsets are in the
    // face's own frame.
    for (size_t j = 0; j < kLandmarkCount; ++j) p += w[j] * moved[j];
    const Vector3 c = pose.ToCamera(p);
    const Vector2 onPicture = camera.Project(c);
    out[v] = {onPicture.x, onPicture.y, c.z};
  }
}

}  // namespace Terrace
