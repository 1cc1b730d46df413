// The tracker on faces turned, tilted, opening the mouth, small, and beside another face:
// our own renders of the face photograph on the canonical 3D face (synthetic_face.h),
// whose true landmarks come from the mesh. Each case tracks a still picture for a few
// frames, as a camera would show it, and compares the drawn mesh's landmark vertices with
// the truth, in fractions of the true distance between the eyes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/face/face_tracker.h"
#include "tests/facepaint_tracking/synthetic_face.h"

namespace Terrace {
namespace {

using Testing::FaceRenderer;
using Testing::SyntheticFace;

constexpr int kWidth = 640, kHeight = 480;

std::unique_ptr<FaceTracker> NewTracker() {
  static auto kept = FaceLandmarker::Load(FaceLandmarker::DefaultModelPath());  // one load per test program
  EXPECT_TRUE(kept.Ok()) << kept.ErrorText();
  auto tracker = FaceTracker::Load(TERRACE_FACE_MODEL_FILE, FaceLandmarker::DefaultModelPath());
  EXPECT_TRUE(tracker.Ok()) << tracker.ErrorText();
  return tracker ? std::move(tracker.Value()) : nullptr;
}

// The renderer over the frontal photograph, made once per test program.
const FaceRenderer& Renderer() {
  static const FaceRenderer renderer = [] {
    cv::Mat photo = cv::imread(TERRACE_FACE_PICTURE_FILE, cv::IMREAD_COLOR);
    EXPECT_FALSE(photo.empty()) << TERRACE_FACE_PICTURE_FILE;
    cv::cvtColor(photo, photo, cv::COLOR_BGR2RGB);
    auto tracker = NewTracker();
    TrackedFace face;
    bool found = false;
    for (int i = 0; i < 15; ++i) found = tracker->Track(photo.data, photo.cols, photo.rows, i / 30.0, face);
    EXPECT_TRUE(found) << "no face on the photograph";
    return FaceRenderer(photo, face.mesh);
  }();
  return renderer;
}

CameraModel Camera() { return CameraModel::ForPicture(kWidth, kHeight, kCameraFieldOfView); }

// Tracks a still picture for `frames` frames; the last frame's face, or none.
std::optional<TrackedFace> TrackStill(FaceTracker& tracker, const cv::Mat& rgb, int frames, double& time) {
  TrackedFace face;
  bool found = false;
  for (int i = 0; i < frames; ++i, time += 1.0 / 30) found = tracker.Track(rgb.data, rgb.cols, rgb.rows, time, face);
  return found ? std::optional<TrackedFace>(face) : std::nullopt;
}

float EyeDistance(const FaceLandmarks& points) {
  return glm::length(Landmark::EyeCentre(points, false) - Landmark::EyeCentre(points, true));
}

// The eye corners, the nose tip and the mouth corners.
constexpr int kChecked[] = {36, 39, 42, 45, 30, 48, 54};

TEST(TurnedFaces, MeshLandmarksLieOnTheTruePointsWhenTurnedAndTilted) {
  struct Case {
    float yaw, pitch, roll;
  };
  const Case cases[] = {{0, 0, 0},    {15, 0, 0},  {-15, 0, 0}, {30, 0, 0},   {-30, 0, 0},  {0, 0, 20},
                        {0, 0, -20},  {0, 10, 0},  {0, -10, 0}, {20, 0, 15},  {-20, 5, -15}, {30, 0, -20},
                        {-30, 0, 20}, {10, 0, 10}};
  float total = 0, worst = 0;
  int points = 0;
  for (const Case& c : cases) {
    const HeadPose truthPose = HeadPose::FromAngles(c.yaw, c.pitch, c.roll, {0.2f, 0.1f, 8.5f});
    const SyntheticFace picture = Renderer().Render(truthPose, Camera(), kWidth, kHeight);
    auto tracker = NewTracker();
    double time = 0;
    const auto face = TrackStill(*tracker, picture.rgb, 6, time);
    ASSERT_TRUE(face) << "no face at yaw " << c.yaw << " pitch " << c.pitch << " roll " << c.roll;
    const float eyes = EyeDistance(picture.truth);
    float caseWorst = 0;
    int worstPoint = -1;
    for (int i : kChecked) {
      const float error = glm::length(Vector2(face->mesh[static_cast<size_t>(i)]) - picture.truth[static_cast<size_t>(i)]) / eyes;
      total += error;
      worst = std::max(worst, error);
      if (error > caseWorst) worstPoint = i;
      caseWorst = std::max(caseWorst, error);
      ++points;
    }
    std::printf("yaw %5.1f pitch %5.1f roll %5.1f: worst %.1f %% (landmark %d); pose found yaw %5.1f pitch %5.1f roll %5.1f\n", c.yaw,
                c.pitch, c.roll, 100 * caseWorst, worstPoint, face->head.yaw, face->head.pitch, face->head.roll);
    EXPECT_NEAR(face->head.yaw, c.yaw, 10) << "yaw " << c.yaw << " roll " << c.roll;
    EXPECT_NEAR(face->head.roll, c.roll, 5) << "yaw " << c.yaw << " roll " << c.roll;
  }
  const float mean = total / static_cast<float>(points);
  std::printf("eye corners, nose tip, mouth corners: mean %.1f %%, worst %.1f %% of the eye distance\n", 100 * mean,
              100 * worst);
  EXPECT_LT(mean, 0.06f);
  EXPECT_LT(worst, 0.12f);
}

TEST(TurnedFaces, TheMouthsHoleOpensWithTheMouth) {
  const HeadPose pose = HeadPose::FromAngles(10, 0, 5, {0, 0.2f, 8.5f});
  auto opening = [&](float mouthOpen, float& truth) {
    const SyntheticFace picture = Renderer().Render(pose, Camera(), kWidth, kHeight, mouthOpen);
    truth = glm::length(picture.truth[66] - picture.truth[62]);
    auto tracker = NewTracker();
    double time = 0;
    const auto face = TrackStill(*tracker, picture.rgb, 6, time);
    EXPECT_TRUE(face);
    return face ? glm::length(Vector2(face->mesh[66]) - Vector2(face->mesh[62])) : 0.0f;
  };
  float closedTruth = 0, openTruth = 0;
  const float closed = opening(0, closedTruth);
  const float open = opening(0.35f, openTruth);
  std::printf("inner lips apart: closed %.1f px (true %.1f), open %.1f px (true %.1f)\n", closed, closedTruth, open,
              openTruth);
  EXPECT_GT(open, closed + 0.6f * (openTruth - closedTruth));
  EXPECT_NEAR(open, openTruth, 0.25f * openTruth);
}

TEST(TurnedFaces, SmallFacesAreFoundByTheCloserLook) {
  // 20 px between the eyes' centres in a 640x480 frame, near its bottom right corner.
  const float z = Camera().focal / 20;
  const HeadPose pose = HeadPose::FromAngles(0, 0, 0, {0.38f * z, 0.25f * z, z});
  const SyntheticFace picture = Renderer().Render(pose, Camera(), kWidth, kHeight);
  ASSERT_NEAR(EyeDistance(picture.truth), 20, 1);
  auto tracker = NewTracker();
  double time = 0;
  // One closer look a frame: within the nine parts of the frame, and then it stays.
  std::optional<TrackedFace> face;
  int frames = 0;
  for (; frames < 12 && !face; ++frames) face = TrackStill(*tracker, picture.rgb, 1, time);
  ASSERT_TRUE(face) << "no small face";
  face = TrackStill(*tracker, picture.rgb, 5, time);
  ASSERT_TRUE(face) << "the small face is lost again";
  EXPECT_LT(glm::length(Vector2(face->mesh[30]) - picture.truth[30]) / 20, 0.15f);
  std::printf("a face 20 px between the eyes found on frame %d\n", frames);
}

TEST(TurnedFaces, KeepsTheFaceItFollowsWhenAnotherComesIntoView) {
  // Ours on the left, then a larger face on the right joins; ours leaves, the other stays.
  const CameraModel camera = Camera();
  const SyntheticFace ours = Renderer().Render(HeadPose::FromAngles(10, 0, 0, {-2.2f, 0.3f, 11}), camera, kWidth, kHeight);
  const SyntheticFace other = Renderer().Render(HeadPose::FromAngles(-10, 0, 0, {1.6f, 0, 7.5f}), camera, kWidth, kHeight);
  const cv::Scalar backdrop(165, 160, 150);
  cv::Mat both = other.rgb.clone();
  cv::Mat mask;
  cv::inRange(ours.rgb, backdrop, backdrop, mask);
  ours.rgb.copyTo(both, ~mask);
  // The detector, asked for the face near ours, gives ours; else the best, the larger.
  auto tracker = NewTracker();
  auto nose = [](const FaceDetection& d) { return d.keypoints[2]; };
  const auto best = tracker->Detector().Detect(both.data, kWidth, kHeight);
  const auto near = tracker->Detector().Detect(both.data, kWidth, kHeight, std::nullopt, ours.truth[30]);
  ASSERT_TRUE(best && near);
  EXPECT_LT(glm::length(nose(*best) - other.truth[30]), 0.3f * EyeDistance(other.truth));
  EXPECT_LT(glm::length(nose(*near) - ours.truth[30]), 0.3f * EyeDistance(ours.truth));
  // The tracker keeps ours while it is in view.
  double time = 0;
  ASSERT_TRUE(TrackStill(*tracker, ours.rgb, 3, time));
  const auto stayed = TrackStill(*tracker, both, 5, time);
  ASSERT_TRUE(stayed);
  EXPECT_LT(glm::length(Vector2(stayed->mesh[30]) - ours.truth[30]), 0.2f * EyeDistance(ours.truth)) << "kept ours";
  // Ours gone: the tracker loses it and takes the one in view.
  std::optional<TrackedFace> next;
  for (int i = 0; i < 3 && !next; ++i) next = TrackStill(*tracker, other.rgb, 1, time);
  next = TrackStill(*tracker, other.rgb, 3, time);
  ASSERT_TRUE(next);
  EXPECT_LT(glm::length(Vector2(next->mesh[30]) - other.truth[30]), 0.2f * EyeDistance(other.truth)) << "took the other";
}

}  // namespace
}  // namespace Terrace
