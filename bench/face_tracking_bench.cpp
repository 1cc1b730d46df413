// Face tracking per 640x480 camera frame on the worker: detection (BlazeFace on OpenCV
// DNN, around the last face as while tracking, and over the whole frame as when a face
// is first found), the 68 landmarks, the head pose, the mesh and its shading; each
// step's milliseconds are counters. Then the frame loop's side: a frame of a scene with
// only the camera view and the face manager (taking the worker's latest frame and face,
// moving the mesh), its time and its heap allocations ("allocs_per_frame"). Pin it to one
// core: taskset -c 3 build/release/bench/terrace_face_tracking_bench
#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <filesystem>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/core/player.h"
#include "platform/camera/camera_feed.h"
#include "platform/face/camera_face_source.h"
#include "platform/face/face_manager.h"
#include "platform/face/face_tracker.h"
#include "tests/support/test_player.h"

using namespace Terrace;

namespace {

constexpr double kBudgetSeconds = 1.0 / 30;

// The face photograph at selfie size in a 640x480 frame, as RGB.
std::vector<uint8_t> Frame640x480() {
  cv::Mat photo = cv::imread(TERRACE_FACE_PICTURE_FILE, cv::IMREAD_COLOR);
  cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(150, 160, 170));
  if (!photo.empty()) {
    cv::Mat scaled;
    cv::resize(photo, scaled, {480, 480});
    scaled.copyTo(frame(cv::Rect(80, 0, 480, 480)));
  }
  cv::cvtColor(frame, frame, cv::COLOR_BGR2RGB);
  return {frame.data, frame.data + frame.total() * 3};
}

std::unique_ptr<FaceTracker> Tracker(benchmark::State& state) {
  auto tracker = FaceTracker::Load(TERRACE_FACE_MODEL_FILE, FaceLandmarker::DefaultModelPath());
  if (!tracker) state.SkipWithError(tracker.ErrorText().c_str());
  return tracker ? std::move(tracker.Value()) : nullptr;
}

void Report(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (state.iterations() > 0)
    state.counters["of_30fps_budget"] = seconds / static_cast<double>(state.iterations()) / kBudgetSeconds;
}

// Tracking: detection around the last face, landmarks, pose, mesh, frame after frame.
void BM_TrackFrame(benchmark::State& state) {
  auto tracker = Tracker(state);
  if (!tracker) return;
  const std::vector<uint8_t> frame = Frame640x480();
  TrackedFace face;
  double time = 0;
  if (!tracker->Track(frame.data(), 640, 480, time, face)) state.SkipWithError("no face in the benchmark frame");
  double detect = 0, landmarks = 0, pose = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    time += kBudgetSeconds;
    benchmark::DoNotOptimize(tracker->Track(frame.data(), 640, 480, time, face));
    detect += tracker->Times().detect;
    landmarks += tracker->Times().landmarks;
    pose += tracker->Times().pose;
  }
  const auto n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["detect_ms"] = detect / n;
  state.counters["landmarks_ms"] = landmarks / n;
  state.counters["pose_mesh_ms"] = pose / n;
  Report(state, start);
}
BENCHMARK(BM_TrackFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// A search of the whole frame (a face appearing): the detector alone.
void BM_DetectWholeFrame(benchmark::State& state) {
  auto tracker = Tracker(state);
  if (!tracker) return;
  const std::vector<uint8_t> frame = Frame640x480();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(tracker->Detector().Detect(frame.data(), 640, 480));
  Report(state, start);
}
BENCHMARK(BM_DetectWholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame loop: one frame of a scene with the camera view and the face manager, the
// tracking on the feed's worker (the whole frame's time, an upper bound of the face
// paint's share), on frames that each take a new camera frame ("new_frames" 1).
void BM_FrameLoopFacePaint(benchmark::State& state) {
  Testing::TestPlayer t(1.0 / 30);
  Weak<FaceManager> manager;
  bool ready = false;
  t->scenes().Register(0, "Faces", [&](Player& player) {
    auto& feed = player.CreateObject("CameraFeed").AddComponent<CameraFeed>();
    auto picture = OpenCameraFile(TERRACE_FACE_PICTURE_FILE);
    if (!picture) return;
    feed.source = std::move(picture.Value());
    auto& m = player.CreateObject("ARFaceManager").AddComponent<FaceManager>();
    m.faceMaterial = std::make_shared<Material>(Shader::Unlit);
    m.source = std::make_shared<CameraFaceSource>(
        feed, [] { return FaceTracker::Load(TERRACE_FACE_MODEL_FILE, FaceLandmarker::DefaultModelPath()); });
    manager = Weak<FaceManager>(m);
    ready = true;
  });
  t.Boot(0);
  if (!ready) {
    state.SkipWithError("no face picture");
    return;
  }
  // Until the models are loaded and the face is shown, then a few more frames.
  for (int i = 0; i < 600 && !(manager.Get() && manager.Get()->FaceVisible()); ++i) {
    t.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  t.RunFrames(30);
  // Each measured frame takes a new camera frame and face: the worker gets the time to
  // finish one between frames (not measured).
  uint64_t allocations = 0;
  int64_t fresh = 0, lastIndex = -1;
  CameraFeed* feedComponent = t->FindObjectOfType<CameraFeed>();
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    state.ResumeTiming();
    const uint64_t before = Bench::ThreadAllocations();
    t.RunFrames(1);
    allocations += Bench::ThreadAllocations() - before;
    if (feedComponent && feedComponent->Frame().index != lastIndex) {
      ++fresh;
      lastIndex = feedComponent->Frame().index;
    }
  }
  state.counters["new_frames"] = static_cast<double>(fresh) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["face_visible"] = manager.Get() && manager.Get()->FaceVisible() ? 1 : 0;
}
BENCHMARK(BM_FrameLoopFacePaint)->Unit(benchmark::kMicrosecond)->Iterations(150);

}  // namespace
