#include "platform/face/camera_face_source.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include "engine/core/log.h"
#include "platform/camera/camera_feed.h"
#include "platform/settings.h"

namespace Terrace {

// Shared by the source (frame loop) and the feed's worker.
struct CameraFaceSource::Work {
  Loader load;
  std::unique_ptr<FaceTracker> tracker;
  std::array<TrackedFace, 3> faces;  // per feed buffer
  std::array<bool, 3> found{};
  std::mutex mutex;
  std::string error;  // guarded
  std::atomic<bool> failed{false};

  void Start() {
    if (tracker || !load) return;
    auto loaded = load();
    if (loaded) {
      tracker = std::move(loaded.Value());
    } else {
      std::lock_guard lock(mutex);
      error = loaded.ErrorText();
      failed = true;
    }
  }
  void Frame(const CameraFrame& frame, double time, int slot) {
    const auto s = static_cast<size_t>(slot);
    found[s] = tracker && tracker->Track(frame.rgb.data(), frame.width, frame.height, time, faces[s]);
  }
};

CameraFaceSource::CameraFaceSource(CameraFeed& feed, Loader load)
    : feed_(feed), work_(std::make_shared<Work>()) {
  work_->load = std::move(load);
  std::shared_ptr<Work> work = work_;
  feed.onStart = [work] { work->Start(); };
  feed.onFrame = [work](const CameraFrame& frame, double time, int slot) { work->Frame(frame, time, slot); };
}

CameraFaceSource::CameraFaceSource(CameraFeed& feed, std::unique_ptr<FaceTracker> tracker)
    : CameraFaceSource(feed, Loader{}) {
  work_->tracker = std::move(tracker);
}

std::string CameraFaceSource::LoadError() const {
  std::lock_guard lock(work_->mutex);
  return work_->error;
}

const TrackedFace* CameraFaceSource::CurrentFace() {
  CameraFeed* feed = feed_.Get();
  if (!feed) return nullptr;
  if (!reported_ && work_->failed) {
    reported_ = true;
    Log::Warning("Face tracking off: " + LoadError());
  }
  feed->Advance();
  const int slot = feed->Slot();
  if (slot < 0) return nullptr;
  const auto s = static_cast<size_t>(slot);
  return work_->found[s] ? &work_->faces[s] : nullptr;
}

std::string FaceModelPath(const Settings* settings) {
  if (settings) {
    std::string configured = settings->Get("TERRACE_FACE_MODEL");
    if (!configured.empty()) return configured;
  }
  return TERRACE_FACE_MODEL_FILE;
}

std::string FaceLandmarkModelPath(const Settings* settings) {
  if (settings) {
    std::string configured = settings->Get("TERRACE_FACE_LANDMARKS");
    if (!configured.empty()) return configured;
  }
  return FaceLandmarker::DefaultModelPath();
}

std::string SampleFaceVideoPath() {
  std::error_code ec;
  const std::string path = TERRACE_SAMPLE_FACE_VIDEO;
  return std::filesystem::is_regular_file(path, ec) ? path : "";
}

}  // namespace Terrace
