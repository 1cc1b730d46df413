// The head pose fit, the face mesh and the One Euro filter on their own.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/face/face_mesh.h"
#include "platform/face/one_euro_filter.h"

namespace Terrace {
namespace {

// The landmarks a camera sees of the canonical face in `pose`.
FaceLandmarks Seen(const HeadPose& pose, const CameraModel& camera) {
  FaceLandmarks seen{};
  for (size_t i = 0; i < kLandmarkCount; ++i)
    seen[i] = camera.Project(pose.ToCamera(FaceMesh::Point3(FaceMesh::CanonicalLandmarks()[i])));
  return seen;
}

TEST(HeadPose, FitRecoversTheTurnTiltAndPlaceThatProducedTheLandmarks) {
  const CameraModel camera = CameraModel::ForPicture(640, 480, 60);
  struct Case {
    float yaw, pitch, roll;
    Vector3 at;
  };
  for (const Case c : {Case{0, 0, 0, {0, 0, 9}}, Case{30, 0, 0, {1, -0.5f, 8}}, Case{-30, 10, 0, {-1, 0.5f, 12}},
                       Case{0, 0, 20, {0, 0, 7}}, Case{-20, -10, -20, {2, 1, 10}}}) {
    const HeadPose truth = HeadPose::FromAngles(c.yaw, c.pitch, c.roll, c.at);
    EXPECT_NEAR(truth.yaw, c.yaw, 1e-3f);
    EXPECT_NEAR(truth.pitch, c.pitch, 1e-3f);
    EXPECT_NEAR(truth.roll, c.roll, 1e-3f);
    for (const HeadPose* guess : {static_cast<const HeadPose*>(nullptr), &truth}) {
      const HeadPose fit = FitHeadPose(Seen(truth, camera), camera, guess);
      EXPECT_NEAR(fit.yaw, c.yaw, 0.1f) << c.yaw << " " << c.pitch << " " << c.roll;
      EXPECT_NEAR(fit.pitch, c.pitch, 0.1f);
      EXPECT_NEAR(fit.roll, c.roll, 0.1f);
      EXPECT_NEAR(glm::length(fit.translation - c.at), 0, 0.02f);
    }
  }
  // A positive yaw brings the nose towards the picture's right of the eyes' middle.
  const FaceLandmarks turned = Seen(HeadPose::FromAngles(25, 0, 0, {0, 0, 9}), camera);
  EXPECT_GT(turned[30].x, (turned[39].x + turned[42].x) / 2);
}

TEST(FaceMesh, FollowsTheLandmarksAndOpensItsHolesWithTheMouthAndEyes) {
  const CameraModel camera = CameraModel::ForPicture(640, 480, 60);
  const HeadPose pose = HeadPose::FromAngles(15, 5, -10, {0.3f, 0.2f, 9});
  FaceLandmarks points = Seen(pose, camera);
  const float eyes = glm::length(points[42] - points[39]) / 0.6f;
  // The mouth opens by half an eye distance, the eyes close.
  for (int i = 65; i <= 67; ++i) points[static_cast<size_t>(i)].y += 0.5f * eyes;
  for (int i = 55; i <= 59; ++i) points[static_cast<size_t>(i)].y += 0.5f * eyes;
  for (int i : {37, 38, 43, 44}) points[static_cast<size_t>(i)].y += 0.12f * eyes;
  std::vector<Vector3> mesh(static_cast<size_t>(FaceMesh::Canonical().VertexCount()));
  PoseMesh(points, FitHeadPose(points, camera, &pose), camera, mesh);
  // The landmark vertices lie on the landmarks.
  for (size_t i = 0; i < kLandmarkCount; ++i) EXPECT_NEAR(glm::length(Vector2(mesh[i]) - points[i]), 0, 0.05f) << i;
  // The inner lips part (the hole between them opens), the lids meet.
  EXPECT_GT(mesh[66].y - mesh[62].y, 0.45f * eyes);
  EXPECT_LT(std::fabs(mesh[37].y - mesh[41].y), 0.05f * eyes);
  // No triangle covers the open mouth: a point between the inner lips is in none.
  const Vector2 inMouth = (Vector2(mesh[62]) + Vector2(mesh[66])) * 0.5f;
  const auto& t = FaceMesh::Canonical().triangles;
  auto side = [](Vector2 a, Vector2 b, Vector2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
  for (size_t i = 0; i < t.size(); i += 3) {
    const Vector2 a = mesh[t[i]], b = mesh[t[i + 1]], c = mesh[t[i + 2]];
    const float s0 = side(a, b, inMouth), s1 = side(b, c, inMouth), s2 = side(c, a, inMouth);
    EXPECT_FALSE((s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0)) << "triangle " << i / 3;
  }
  // Away from the mouth the face keeps its shape: the forehead moves far less than the
  // mouth opened (the pose is refitted; the spline spreads a little).
  std::vector<Vector3> still(mesh.size());
  PoseMesh(Seen(pose, camera), pose, camera, still);
  for (size_t v = kLandmarkCount; v < mesh.size(); ++v)
    if (FaceMesh::Canonical().vertices[v].y < -0.6f) {
      EXPECT_LT(glm::length(Vector2(mesh[v] - still[v])), 0.12f * eyes) << v;
    }
}

TEST(FaceMesh, TextureLayoutPutsTheFaceWhereTheDesignsExpectIt) {
  // Texture pixels of a 1000 px design, rows top first.
  const std::array<Vector2, kFaceKeypointCount> pixels{Vector2{307.7f, 384.6f}, Vector2{692.3f, 384.6f},
                                                       Vector2{500, 596.2f}, Vector2{500, 750.0f},
                                                       Vector2{57.7f, 500}, Vector2{942.3f, 500}};
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Vector2 uv = FaceMesh::FrameToUv(FaceMesh::CanonicalKeypoints()[i]);
    EXPECT_NEAR(uv.x * 1000, pixels[i].x, 0.5f) << i;
    EXPECT_NEAR((1 - uv.y) * 1000, pixels[i].y, 0.5f) << i;
  }
  const FaceLandmarks& marks = FaceMesh::CanonicalLandmarks();
  EXPECT_NEAR(glm::length(Landmark::EyeCentre(marks, true) - FaceMesh::CanonicalKeypoints()[0]), 0, 0.01f);
  EXPECT_NEAR(glm::length(Landmark::EyeCentre(marks, false) - FaceMesh::CanonicalKeypoints()[1]), 0, 0.01f);
  EXPECT_NEAR(glm::length(marks[30] - FaceMesh::CanonicalKeypoints()[2]), 0, 0.02f);
  const auto mesh = FaceMesh::Create();
  ASSERT_TRUE(mesh->Validate().Ok());
  EXPECT_GT(mesh->VertexCount(), 300);
  EXPECT_LT(mesh->VertexCount(), 1000);
  for (const Vector2 uv : mesh->Uvs()) {
    EXPECT_GE(uv.x, -1e-4f);
    EXPECT_LE(uv.x, 1 + 1e-4f);
  }
  // The rim is faded out, the inside painted; the nose stands out, the cheeks curve back.
  const FaceMesh::Model& model = FaceMesh::Canonical();
  EXPECT_EQ(*std::min_element(model.opacity.begin(), model.opacity.end()), 0);
  EXPECT_EQ(model.opacity[30], 1);
  EXPECT_LT(FaceMesh::Depth(marks[30]), FaceMesh::Depth(marks[39]) - 0.3f);
  EXPECT_GT(FaceMesh::Depth(marks[2]), FaceMesh::Depth(marks[36]) + 0.3f);
}

TEST(OneEuroFilter, SteadiesNoiseAtRestAndFollowsAMove) {
  OneEuroFilter filter(OneEuroSettings{0.8f, 0.04f, 1});
  // At rest: +-2 px of alternating noise comes out well under a pixel after settling.
  float worst = 0;
  for (int i = 0; i < 60; ++i) {
    const float out = filter.Filter(100 + ((i % 2) ? 2.0f : -2.0f), i / 30.0);
    if (i > 15) worst = std::max(worst, std::fabs(out - 100));
  }
  EXPECT_LT(worst, 0.9f);
  // A move at 300 px/s is followed within a few pixels once under way.
  float lag = 0;
  for (int i = 60; i < 120; ++i) {
    const float target = 100 + 10.0f * static_cast<float>(i - 60);
    const float out = filter.Filter(target, i / 30.0);
    if (i > 80) lag = std::max(lag, std::fabs(out - target));
  }
  EXPECT_LT(lag, 12.0f);
  // The same time twice is the same frame: the last value, no jump.
  const float again = filter.Filter(5000, 119 / 30.0);
  EXPECT_NEAR(again, 100 + 590.0f, 12.0f);
}

}  // namespace
}  // namespace Terrace
