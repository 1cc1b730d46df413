// Face tracking on the sample face video (the astronaut photograph moved, turned and
// scaled, with known keypoints): the whole chain of the camera scene, from the camera
// file through the detector, the smoothing and the pose to the face object's transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "apps/facevideo/face_video.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "platform/camera/camera_feed.h"
#include "platform/face/camera_face_source.h"
#include "platform/face/face_manager.h"
#include "platform/face/face_mesh.h"
#include "platform/face/face_tracker.h"
#include "engine/render/mesh_renderer.h"
#include "platform/face/face_landmarks.h"
#include "tests/support/test_player.h"

namespace Terrace {
namespace {

// One load of the landmark model for the whole test program (the trackers share it).
std::unique_ptr<FaceTracker> LoadTracker() {
  static auto kept = FaceLandmarker::Load(FaceLandmarker::DefaultModelPath());
  EXPECT_TRUE(kept.Ok()) << kept.ErrorText();
  auto tracker = FaceTracker::Load(TERRACE_FACE_MODEL_FILE, FaceLandmarker::DefaultModelPath());
  EXPECT_TRUE(tracker.Ok()) << tracker.ErrorText();
  return tracker ? std::move(tracker.Value()) : nullptr;
}

using Testing::TestPlayer;

// What the scene showed on one frame of the video.
struct Seen {
  int64_t frame = -1;
  bool visible = false;
  bool objectActive = false;
  std::array<Vector2, kFaceKeypointCount> keypoints{};  // the posed mesh's, picture pixels
  std::array<Vector2, 4> corners{};
};

class FaceTrackingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {TERRACE_FACE_MODEL_FILE, TERRACE_SAMPLE_FACE_VIDEO, TERRACE_SAMPLE_FACE_TRUTH})
      ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file << " is missing: ./dev setup fetches the face files";
    truth_ = FaceVideo::ReadTruth(TERRACE_SAMPLE_FACE_TRUTH);
    ASSERT_EQ(truth_.size(), static_cast<size_t>(FaceVideo::kFrameCount));
  }

  // Plays the whole video through the camera scene's feed and face manager.
  std::vector<Seen> Play() {
    TestPlayer t(1.0 / FaceVideo::kFramesPerSecond);
    Weak<CameraFeed> feed;
    Weak<FaceManager> manager;
    t->scenes().Register(0, "Faces", [&](Player& player) {
      auto& feedObject = player.CreateObject("CameraFeed");
      auto& f = feedObject.AddComponent<CameraFeed>();
      auto video = OpenCameraFile(TERRACE_SAMPLE_FACE_VIDEO, CameraLoop::Once);
      EXPECT_TRUE(video.Ok()) << video.ErrorText();
      if (video.Ok()) f.source = std::move(video.Value());
      f.waitForFrames = true;
      feed = Weak<CameraFeed>(f);
      auto& m = player.CreateObject("ARFaceManager").AddComponent<FaceManager>();
      m.faceMaterial = std::make_shared<Material>(Shader::Unlit);
      m.source = std::make_shared<CameraFaceSource>(f, LoadTracker());
      manager = Weak<FaceManager>(m);
    });
    t.Boot(0);
    std::vector<Seen> seen;
    for (int i = 0; i < FaceVideo::kFrameCount + 2; ++i) {
      t.RunFrames(1);
      if (!feed.Get() || !manager.Get()) break;
      Seen s;
      s.frame = feed.Get()->Frame().index;
      if (s.frame < 0 || (!seen.empty() && seen.back().frame == s.frame)) continue;
      s.visible = manager.Get()->FaceVisible();
      if (GameObject* face = manager.Get()->FaceObject()) {
        s.objectActive = face->ActiveSelf();
        // The drawn mesh's vertices (y flipped up) through the face object's transform,
        // back to picture pixels (y down); its first 68 are the landmarks.
        const auto& vertices = face->GetComponent<MeshFilter>()->mesh->Vertices();
        auto drawn = [&](size_t v) {
          const Vector3 w = face->transform().TransformPoint(vertices[v]);
          return Vector2{w.x, -w.y};
        };
        auto mean = [&](size_t first, size_t count) {
          Vector2 sum{0, 0};
          for (size_t v = first; v < first + count; ++v) sum += drawn(v);
          return sum / static_cast<float>(count);
        };
        s.keypoints = {mean(36, 6), mean(42, 6), drawn(30), mean(60, 8), Vector2{}, Vector2{}};
        // The ears are not on the mesh: where the head pose puts the canonical ones.
        const TrackedFace& tracked = *manager.Get()->Face();
        if (s.visible) {
          const CameraModel camera = CameraModel::ForPicture(FaceVideo::kWidth, FaceVideo::kHeight, kCameraFieldOfView);
          for (size_t k = 4; k < 6; ++k)
            s.keypoints[k] = camera.Project(tracked.head.ToCamera(FaceMesh::Point3(FaceMesh::CanonicalKeypoints()[k])));
        }
        const size_t marks[4] = {36, 45, 48, 54};
        for (size_t k = 0; k < 4; ++k) s.corners[k] = drawn(marks[k]);
      }
      seen.push_back(s);
    }
    return seen;
  }

  std::vector<FaceVideo::TruthFrame> truth_;
};

float Distance(Vector2 a, FaceVideo::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST_F(FaceTrackingTest, PosedMeshKeypointsStayNearTheTrueKeypointsOnEveryFrame) {
  const std::vector<Seen> seen = Play();
  ASSERT_EQ(seen.size(), static_cast<size_t>(FaceVideo::kFrameCount));
  // Bounds as fractions of the true distance between the eyes (63 px at the still
  // stretch's scale): the eyes, nose and mouth of the drawn mesh within 12 %, the ears
  // (not on the mesh: where the head pose puts them; under the hair, marked less
  // surely) within 20 %. Most of it is the filter's lag while the face moves fastest.
  float worstInner = 0, worstEar = 0;
  int checked = 0;
  for (const Seen& s : seen) {
    const FaceVideo::TruthFrame& truth = truth_[static_cast<size_t>(s.frame)];
    if (!truth.visible) continue;
    ASSERT_TRUE(s.visible && s.objectActive) << "no face on frame " << s.frame;
    const float eyes = std::hypot(truth.keypoints[0].x - truth.keypoints[1].x, truth.keypoints[0].y - truth.keypoints[1].y);
    for (size_t k = 0; k < kFaceKeypointCount; ++k) {
      const float error = Distance(s.keypoints[k], truth.keypoints[k]) / eyes;
      (k < 4 ? worstInner : worstEar) = std::max(k < 4 ? worstInner : worstEar, error);
      EXPECT_LT(error, k < 4 ? 0.12f : 0.20f) << "frame " << s.frame << " keypoint " << k;
    }
    ++checked;
  }
  EXPECT_EQ(checked, FaceVideo::kFrameCount - (FaceVideo::kGoneEnd - FaceVideo::kGoneBegin));
  std::printf("keypoint error, worst on any frame: %.1f %% (eyes, nose, mouth), %.1f %% (ears) of the eye distance\n",
              100 * worstInner, 100 * worstEar);
}

TEST_F(FaceTrackingTest, StillFaceDoesNotJitter) {
  const std::vector<Seen> seen = Play();
  // The still stretch, from a third of a second in (the filters have settled by then),
  // on the sensor noise of the video: the drawn mesh's eye and mouth corners keep a
  // standard deviation of at most 0.3 px on each axis (what the eye sees as shaking),
  // move by at most 0.6 px from one frame to the next, and stay within 2.5 px of where
  // they rest.
  std::array<Vector2, 4> low{}, high{}, sum{}, squares{};
  low.fill({1e9f, 1e9f});
  high.fill({-1e9f, -1e9f});
  float step = 0;
  const Seen* previous = nullptr;
  int frames = 0;
  for (const Seen& s : seen) {
    if (s.frame < 10 || s.frame >= FaceVideo::kStillEnd) continue;
    ASSERT_TRUE(s.visible);
    for (size_t k = 0; k < 4; ++k) {
      low[k] = glm::min(low[k], s.corners[k]);
      high[k] = glm::max(high[k], s.corners[k]);
      sum[k] += s.corners[k];
      squares[k] += s.corners[k] * s.corners[k];
      if (previous) step = std::max(step, glm::length(s.corners[k] - previous->corners[k]));
    }
    previous = &s;
    ++frames;
  }
  ASSERT_EQ(frames, FaceVideo::kStillEnd - 10);
  float spread = 0, deviation = 0;
  for (size_t k = 0; k < 4; ++k) {
    spread = std::max({spread, high[k].x - low[k].x, high[k].y - low[k].y});
    const Vector2 mean = sum[k] / static_cast<float>(frames);
    const Vector2 variance = squares[k] / static_cast<float>(frames) - mean * mean;
    deviation = std::max({deviation, std::sqrt(std::max(0.0f, variance.x)), std::sqrt(std::max(0.0f, variance.y))});
  }
  EXPECT_LE(deviation, 0.3f) << "standard deviation, pixels";
  EXPECT_LT(step, 0.6f) << "corner movement between frames, pixels";
  EXPECT_LT(spread, 2.5f) << "corner spread, pixels";
  std::printf("still stretch: eye and mouth corners' standard deviation %.3f px, %.2f px a frame at most, %.2f px in all\n",
              deviation, step, spread);
}

TEST_F(FaceTrackingTest, FrameWithoutAFaceHidesTheMaskAndTheNextFaceBringsItBack) {
  const std::vector<Seen> seen = Play();
  for (const Seen& s : seen) {
    const bool gone = s.frame >= FaceVideo::kGoneBegin && s.frame < FaceVideo::kGoneEnd;
    EXPECT_EQ(s.visible, !gone) << "frame " << s.frame;
    EXPECT_EQ(s.objectActive, !gone) << "frame " << s.frame;
  }
  // The face that comes back is where it is now, not dragged from where it was lost.
  const auto back = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.frame == FaceVideo::kGoneEnd; });
  ASSERT_NE(back, seen.end());
  EXPECT_LT(Distance(back->keypoints[2], truth_[FaceVideo::kGoneEnd].keypoints[2]), 10.0f);
}

// A face lost and found again far away starts afresh: the tracker's first look at it is
// the same as a new tracker's, not pulled back towards where the old face was.
TEST(FaceTracker, AFaceFoundAgainAfterALostFrameIsNotPulledTowardsTheOldPlace) {
  auto picture = OpenCameraFile(TERRACE_FACE_PICTURE_FILE);
  ASSERT_TRUE(picture.Ok()) << picture.ErrorText();
  CameraFrame face;
  ASSERT_TRUE(picture.Value()->Read(face));
  constexpr int kSide = 720;
  // The picture pasted into a grey frame at (x, y); no paste gives a frame without a face.
  auto frameWith = [&](std::optional<std::pair<int, int>> at) {
    std::vector<uint8_t> rgb(static_cast<size_t>(kSide * kSide * 3), 128);
    if (at)
      for (int row = 0; row < face.height; ++row)
        std::copy_n(&face.rgb[static_cast<size_t>(row * face.width * 3)], face.width * 3,
                    &rgb[static_cast<size_t>(((at->second + row) * kSide + at->first) * 3)]);
    return rgb;
  };
  auto tracker = LoadTracker();
  TrackedFace tracked, again, fresh;
  const auto there = frameWith(std::make_pair(0, 0));
  double time = 0;
  for (int i = 0; i < 10; ++i, time += 1.0 / 30) ASSERT_TRUE(tracker->Track(there.data(), kSide, kSide, time, tracked));
  EXPECT_FALSE(tracker->Track(frameWith(std::nullopt).data(), kSide, kSide, time, tracked)) << "lost";
  time += 1.0 / 30;
  const auto elsewhere = frameWith(std::make_pair(kSide - face.width, kSide - face.height));
  ASSERT_TRUE(tracker->Track(elsewhere.data(), kSide, kSide, time, again));
  ASSERT_TRUE(LoadTracker()->Track(elsewhere.data(), kSide, kSide, time, fresh));
  for (size_t k = 0; k < kFaceKeypointCount; ++k) {
    EXPECT_NEAR(again.keypoints[k].x, fresh.keypoints[k].x, 0.5f) << "keypoint " << k;
    EXPECT_NEAR(again.keypoints[k].y, fresh.keypoints[k].y, 0.5f) << "keypoint " << k;
  }
  for (size_t k = 0; k < kLandmarkCount; ++k) EXPECT_NEAR(glm::length(again.landmarks[k] - fresh.landmarks[k]), 0, 0.5f);
}

// Without waiting, the frame loop shows the worker's latest frame: the picture's own
// pixels in the view's texture, a new frame index as the clock moves on, a face once the
// models have loaded on the worker.
TEST(CameraFeed, TheLoopTakesTheWorkersLatestFrameWithoutWaiting) {
  TestPlayer t(1.0 / 30);
  Weak<CameraFeed> feed;
  Weak<FaceManager> manager;
  t->scenes().Register(0, "Faces", [&](Player& player) {
    auto& f = player.CreateObject("CameraFeed").AddComponent<CameraFeed>();
    auto picture = OpenCameraFile(TERRACE_FACE_PICTURE_FILE);
    ASSERT_TRUE(picture.Ok()) << picture.ErrorText();
    f.source = std::move(picture.Value());
    feed = Weak<CameraFeed>(f);
    auto& m = player.CreateObject("ARFaceManager").AddComponent<FaceManager>();
    m.faceMaterial = std::make_shared<Material>(Shader::Unlit);
    m.source = std::make_shared<CameraFaceSource>(f, [] {
      LoadTracker();  // keeps the shared landmark model of this program
      return FaceTracker::Load(TERRACE_FACE_MODEL_FILE, FaceLandmarker::DefaultModelPath());
    });
    manager = Weak<FaceManager>(m);
  });
  t.Boot(0);
  int64_t first = -1;
  for (int i = 0; i < 1000 && !(manager.Get()->FaceVisible() && feed.Get()->Frame().index > first + 2); ++i) {
    t.RunFrames(1);
    if (first < 0) first = feed.Get()->Frame().index;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(manager.Get()->FaceVisible()) << "no face within the wait";
  EXPECT_GT(feed.Get()->Frame().index, first);
  CameraFrame original;
  ASSERT_TRUE(OpenCameraFile(TERRACE_FACE_PICTURE_FILE).Value()->Read(original));
  const Texture& picture = *feed.Get()->Picture();
  ASSERT_EQ(picture.Width(), original.width);
  for (const auto& [x, y] : {std::pair{330, 130}, std::pair{10, 500}, std::pair{256, 256}}) {
    const Color32 c = picture.GetPixel(x, y);
    const size_t i = (static_cast<size_t>(y) * 512 + static_cast<size_t>(x)) * 3;
    EXPECT_EQ(c.r, original.rgb[i]);
    EXPECT_EQ(c.g, original.rgb[i + 1]);
    EXPECT_EQ(c.b, original.rgb[i + 2]);
  }
  // The face object's mesh is where the tracker put the face of the frame shown.
  const Vector3 nose = manager.Get()->FaceObject()->GetComponent<MeshFilter>()->mesh->Vertices()[30];
  EXPECT_NEAR(nose.x, manager.Get()->Face()->landmarks[30].x, 1e-3f);
  EXPECT_NEAR(-nose.y, manager.Get()->Face()->landmarks[30].y, 1e-3f);
}

TEST(CameraSource, BadFilesAreClearErrors) {
  const auto dir = std::filesystem::temp_directory_path() / ("terrace-camera-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string junk = (dir / "junk.avi").string();
  std::FILE* f = std::fopen(junk.c_str(), "wb");
  std::fputs("not a video", f);
  std::fclose(f);
  struct Case {
    std::string path, error;
  };
  for (const Case& c : {Case{(dir / "missing.mp4").string(), "camera file not found"},
                        Case{junk, "not a video"}}) {
    auto source = OpenCameraFile(c.path);
    ASSERT_FALSE(source.Ok()) << c.path;
    EXPECT_NE(source.ErrorText().find(c.error), std::string::npos) << source.ErrorText();
  }
  EXPECT_FALSE(FaceDetector::Load((dir / "none.onnx").string()).Ok());
  std::filesystem::remove_all(dir);
}

TEST(CameraSource, PictureGivesTheSameFrameEveryTime) {
  auto source = OpenCameraFile(TERRACE_FACE_PICTURE_FILE);
  ASSERT_TRUE(source.Ok()) << source.ErrorText();
  CameraFrame frame;
  ASSERT_TRUE(source.Value()->Read(frame));
  const std::vector<uint8_t> first = frame.rgb;
  ASSERT_TRUE(source.Value()->Read(frame));
  EXPECT_EQ(frame.width, 512);
  EXPECT_EQ(frame.height, 512);
  EXPECT_EQ(frame.index, 1);
  EXPECT_EQ(frame.rgb, first);
}

}  // namespace
}  // namespace Terrace
