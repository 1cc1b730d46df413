// Face tracking per camera frame on the worker, over the sample face video's frames (a
// moving face, not one picture again and again): detection (BlazeFace on OpenCV DNN,
// around the last face as while tracking, and over the whole frame as when a face is
// first found), the 68 landmarks, the head pose, the mesh and its shading; each step's
// milliseconds are counters. Then the frame loop's side: a frame of a scene with only the
// camera view and the face manager (taking the worker's latest frame and face, moving the
// mesh), its time and its heap allocations ("allocs_per_frame"); and what the landmark
// model takes in memory once loaded. bench/collect.sh pins it to one core (taskset -c N),
// so that its times are those of one core whatever threads OpenCV starts.
#include <benchmark/benchmark.h>


#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_summary.h"
#include "engine/core/player.h"
#include "platform/camera/camera_feed.h"
#include "platform/face/camera_face_source.h"
#include "platform/face/face_manager.h"
#include "platform/face/face_landmarks.h"
#include "platform/face/face_tracker.h"
#include "tests/support/test_player.h"

using namespace Terrace;

namespace {

constexpr double kBudgetSeconds = 1.0 / 30;

// The sample face video's first frames (RGB), played forth and back by the benchmarks
// so that the face moves on every frame and never jumps.
struct VideoFrames {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;
  const std::vector<uint8_t>& At(int64_t i) const {
    const auto n = static_cast<int64_t>(frames.size());
    const int64_t k = i % (2 * n - 2 > 0 ? 2 * n - 2 : 1);
    return frames[static_cast<size_t>(k < n ? k : 2 * n - 2 - k)];
  }
};

const VideoFrames& SampleVideo() {
  static const VideoFrames video = [] {
    VideoFrames v;
    auto source = OpenCameraFile(TERRACE_SAMPLE_FACE_VIDEO, CameraLoop::Once);
    if (!source) return v;
    CameraFrame frame;
    while (v.frames.size() < 90 && source.Value()->Read(frame)) {
      v.width = frame.width;
      v.height = frame.height;
      v.frames.push_back(frame.rgb);
    }
    return v;
  }();
  return video;
}

// Resident memory of this process now, MiB (VmRSS).
double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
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

// What the landmark model takes once loaded: the process's resident memory before and
// after (face paint's memory budget is this plus 40 MiB). First, before any other
// benchmark has loaded and freed a model (freed heap stays resident).
void BM_LandmarkModelMemory(benchmark::State& state) {
  double grown = 0;
  for (auto _ : state) {
    const double before = ResidentMiB();
    auto landmarker = FaceLandmarker::Load(FaceLandmarker::DefaultModelPath());
    if (!landmarker) {
      state.SkipWithError(landmarker.ErrorText().c_str());
      return;
    }
    grown = ResidentMiB() - before;
    benchmark::DoNotOptimize(landmarker);
  }
  state.counters["landmark_model_MiB"] = grown;
  Bench::Budget("face.landmark_model_MiB", grown, Bench::kNoBudget);
}
BENCHMARK(BM_LandmarkModelMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Tracking: detection around the last face, landmarks, pose, mesh, frame after frame of
// the video.
void BM_TrackFrame(benchmark::State& state) {
  auto tracker = Tracker(state);
  if (!tracker) return;
  const VideoFrames& video = SampleVideo();
  if (video.frames.size() < 2) {
    state.SkipWithError("the sample face video has no frames (build terrace_sample_face_video)");
    return;
  }
  TrackedFace face;
  double time = 0;
  if (!tracker->Track(video.At(0).data(), video.width, video.height, time, face))
    state.SkipWithError("no face in the video's first frame");
  double detect = 0, landmarks = 0, pose = 0;
  int64_t frame = 1, found = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    time += kBudgetSeconds;
    found += tracker->Track(video.At(frame++).data(), video.width, video.height, time, face) ? 1 : 0;
    detect += tracker->Times().detect;
    landmarks += tracker->Times().landmarks;
    pose += tracker->Times().pose;
  }
  const auto n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["detect_ms"] = detect / n;
  state.counters["landmarks_ms"] = landmarks / n;
  state.counters["pose_mesh_ms"] = pose / n;
  state.counters["faces_found"] = static_cast<double>(found) / n;
  state.counters["frames"] = static_cast<double>(video.frames.size());
  const double perFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
  Bench::Budget("face.track_frame.one_core_ms", perFrame * 1e3, kBudgetSeconds * 1e3);
  Report(state, start);
}
BENCHMARK(BM_TrackFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// A search of the whole frame (a face appearing): the detector alone.
void BM_DetectWholeFrame(benchmark::State& state) {
  auto tracker = Tracker(state);
  if (!tracker) return;
  const VideoFrames& video = SampleVideo();
  if (video.frames.empty()) {
    state.SkipWithError("the sample face video has no frames");
    return;
  }
  int64_t frame = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
    benchmark::DoNotOptimize(tracker->Detector().Detect(video.At(frame++).data(), video.width, video.height));
  const double perFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                          static_cast<double>(std::max<int64_t>(1, state.iterations()));
  Bench::Budget("face.detect_whole_frame.one_core_ms", perFrame * 1e3, kBudgetSeconds * 1e3);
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
    auto picture = OpenCameraFile(TERRACE_SAMPLE_FACE_VIDEO);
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
  Bench::Budget("face.frame_loop.allocations_per_frame",
                static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations())), 0);
}
BENCHMARK(BM_FrameLoopFacePaint)->Unit(benchmark::kMicrosecond)->Iterations(150);


}  // namespace
