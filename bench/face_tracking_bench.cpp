// Face tracking per 640x480 camera frame: detection (BlazeFace on OpenCV DNN, around the
// last face as while tracking, and over the whole frame as when a face is first found),
// the pose fit and the smoothing. Prints the time per frame and its share of a 30 fps
// frame budget (33.3 ms) in the counter "of_30fps_budget" (1 = the whole budget).
#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <vector>

#include "platform/face/face_tracker.h"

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

std::unique_ptr<FaceDetector> Detector(benchmark::State& state) {
  auto detector = FaceDetector::Load(TERRACE_FACE_MODEL_FILE);
  if (!detector) state.SkipWithError(detector.ErrorText().c_str());
  return detector ? std::move(detector.Value()) : nullptr;
}

// The loop's wall time per frame over the budget.
void Report(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (state.iterations() > 0)
    state.counters["of_30fps_budget"] = seconds / static_cast<double>(state.iterations()) / kBudgetSeconds;
}

// Tracking: detection around the last face, smoothing and the pose, frame after frame.
void BM_TrackFrame(benchmark::State& state) {
  auto detector = Detector(state);
  if (!detector) return;
  const std::vector<uint8_t> frame = Frame640x480();
  FaceTracker tracker(std::move(detector));
  double time = 0;
  if (!tracker.Track(frame.data(), 640, 480, time)) state.SkipWithError("no face in the benchmark frame");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    time += kBudgetSeconds;
    benchmark::DoNotOptimize(tracker.Track(frame.data(), 640, 480, time));
  }
  Report(state, start);
}
BENCHMARK(BM_TrackFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A search of the whole frame (a face appearing): the detector alone.
void BM_DetectWholeFrame(benchmark::State& state) {
  auto detector = Detector(state);
  if (!detector) return;
  const std::vector<uint8_t> frame = Frame640x480();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(detector->Detect(frame.data(), 640, 480));
  Report(state, start);
}
BENCHMARK(BM_DetectWholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
