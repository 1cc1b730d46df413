/*
 * Draws a face by painter's algorithm: the canonical vertices are deformed, posed and projected,
 * then each triangle's patch of the photo is warped onto the picture from far to near, with no
 * depth buffer. Vertex indices are shared by the model, the photo mesh and the projected points,
 * so the photo mesh must hold one point for each canonical vertex, in the same order. The truth is
 * read from the same projected points that place the triangles, so picture and landmarks agree.
 */
#include "tests/facepaint_tracking/synthetic_face.h"

#include <algorithm>
#include <numeric>

#include <opencv2/imgproc.hpp>

namespace Terrace::Testing {

// Copying a cv::Mat shares its pixels, so a caller who keeps the photo must not draw on it
// afterwards.
FaceRenderer::FaceRenderer(cv::Mat photoRgb, std::vector<Vector3> photoMesh)
    : photo_(std::move(photoRgb)), photoMesh_(std::move(photoMesh)) {}

SyntheticFace FaceRenderer::Render(const HeadPose& pose, const CameraModel& camera, int width, int height,
                                   float mouthOpen) const {
  const FaceMesh::Model& model = FaceMesh::Canonical();
  const size_t count = model.vertices.size();
  // The canonical vertices, the lower lip and the chin moved down when the mouth opens
  // (through the mesh's own spline weights, so the face around follows smoothly).
  std::array<Vector3, kLandmarkCount> moved{};
  if (mouthOpen != 0) {
    for (int i : {55, 56, 57, 58, 59, 65, 66, 67}) moved[static_cast<size_t>(i)] = {0, mouthOpen, 0};
    // The tip of the chin, 8, drops fully and the jaw beside it less: with 0.35, landmark 8 moves
    // 0.35 and the others 0.245.
    for (int i = 5; i <= 11; ++i) moved[static_cast<size_t>(i)] = {0, mouthOpen * (i == 8 ? 1.0f : 0.7f), 0};
  }
  std::vector<Vector3> onPicture(count);
  for (size_t v = 0; v < count; ++v) {
    Vector3 p = model.vertices[v];
    for (size_t j = 0; j < kLandmarkCount; ++j) p += model.deform[v * kLandmarkCount + j] * moved[j];
    const Vector3 c = pose.ToCamera(p);
    const Vector2 s = camera.Project(c);
    // x and y are pixels, while z stays the camera depth, which the sorting below needs.
    onPicture[v] = {s.x, s.y, c.z};
  }
  SyntheticFace out;
  out.rgb = cv::Mat(height, width, CV_8UC3, cv::Scalar(165, 160, 150));
  for (size_t i = 0; i < kLandmarkCount; ++i) out.truth[i] = {onPicture[i].x, onPicture[i].y};
  // The inside of the mouth, dark, behind the face.
  std::vector<cv::Point> mouth;
  for (int i = 60; i < 68; ++i) mouth.emplace_back(cvRound(onPicture[static_cast<size_t>(i)].x), cvRound(onPicture[static_cast<size_t>(i)].y));
  cv::fillConvexPoly(out.rgb, mouth, cv::Scalar(60, 25, 30), cv::LINE_AA);
  // The triangles far to near; each an affine warp of its photo triangle. The eyes (holes
  // in the paint's mesh) are fans about their centres, drawn first: they lie deeper.
  std::vector<uint32_t> t;
  std::vector<Vector3> photoPoints = photoMesh_;
  for (int first : {36, 42}) {
    Vector3 centrePhoto{0, 0, 0}, centrePicture{0, 0, 0};
    for (int i = first; i < first + 6; ++i) {
      centrePhoto += photoMesh_[static_cast<size_t>(i)] / 6.0f;
      centrePicture += onPicture[static_cast<size_t>(i)] / 6.0f;
    }
    // The index comes from photoPoints but is used in onPicture too, so both must grow in step.
    const auto centre = static_cast<uint32_t>(photoPoints.size());
    photoPoints.push_back(centrePhoto);
    onPicture.push_back(centrePicture + Vector3{0, 0, 1000});  // behind everything
    for (int i = 0; i < 6; ++i)
      t.insert(t.end(), {centre, static_cast<uint32_t>(first + i), static_cast<uint32_t>(first + (i + 1) % 6)});
  }
  t.insert(t.end(), model.triangles.begin(), model.triangles.end());
  std::vector<size_t> order(t.size() / 3);
  std::iota(order.begin(), order.end(), 0);
  // The sum of three depths orders like their mean. At depth 8.5 a face triangle gives about 25.5,
  // an eye triangle about 1025.5.
  auto depth = [&](size_t k) { return onPicture[t[3 * k]].z + onPicture[t[3 * k + 1]].z + onPicture[t[3 * k + 2]].z; };
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return depth(a) > depth(b); });
  cv::Mat patch, mask;
  for (size_t k : order) {
    cv::Point2f src[3], dst[3];
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = t[3 * k + static_cast<size_t>(c)];
      src[c] = {photoPoints[v].x, photoPoints[v].y};
      dst[c] = {onPicture[v].x, onPicture[v].y};
    }
    const cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(dst, dst + 3)) & cv::Rect(0, 0, width, height);
    if (box.width <= 0 || box.height <= 0) continue;
    cv::Point2f local[3];
    // The box is clipped to the picture, so these corners may be negative or lie beyond the patch;
    // the warp still maps correctly.
    for (int c = 0; c < 3; ++c) local[c] = dst[c] - cv::Point2f(static_cast<float>(box.x), static_cast<float>(box.y));
    const cv::Mat warp = cv::getAffineTransform(src, local);
    cv::warpAffine(photo_, patch, warp, box.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    mask = cv::Mat::zeros(box.size(), CV_8U);
    std::vector<cv::Point> poly;
    for (const cv::Point2f& p : local) poly.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::fillConvexPoly(mask, poly, 255, cv::LINE_8);
    // The outline spills over onto neighbours; nearer triangles, drawn later, cover the excess.
    cv::polylines(mask, poly, true, 255, 1, cv::LINE_8);  // no cracks between triangles
    patch.copyTo(out.rgb(box), mask);
  }
  return out;
}

}  // namespace Terrace::Testing
