#include "platform/face/camera_face_source.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/core/log.h"
#include "platform/camera/camera_feed.h"
#include "platform/settings.h"

namespace Terrace {

// Shared by the source (frame loop) and the feed's worker.
struct CameraFaceSource::Work : std::enable_shared_from_this<Work> {
  Loader load;
  std::unique_ptr<FaceTracking> tracker;
  std::atomic<bool> ready{false};  // `tracker` is set and may be used by the worker
  std::array<TrackedFace, 3> faces;  // per feed buffer
  std::array<bool, 3> found{};
  std::mutex mutex;
  std::string error;  // guarded
  std::atomic<bool> failed{false};
  std::thread loader;  // guarded by mutex

  // On the feed's worker, before its first frame. A feed that waits for its frames (a run
  // that must repeat to the bit) loads the models there and then; a live one loads them on
  // a thread of their own, so the camera picture shows at once and the faces come once
  // the models are in (some 0.5 s, several seconds in a debug build).
  void Start(bool inBackground) {
    if (ready || !load) return;
    if (!inBackground) return Load();
    std::lock_guard lock(mutex);
    if (!loader.joinable()) loader = std::thread([self = shared_from_this()] { self->Load(); });
  }
  // The loading thread never outlives the face source: a process that ends while the
  // models load would tear their libraries down under it.
  void JoinLoader() {
    std::thread joining;
    {
      std::lock_guard lock(mutex);
      joining = std::move(loader);
    }
    if (joining.joinable()) joining.join();
  }
  void Load() {
    auto loaded = load();
    if (loaded) {
      tracker = std::move(loaded.Value());
      ready = true;
    } else {
      std::lock_guard lock(mutex);
      error = loaded.ErrorText();
      failed = true;
    }
  }
  void Frame(const CameraFrame& frame, double time, int slot) {
    const auto s = static_cast<size_t>(slot);
    found[s] = ready && tracker->Track(frame.rgb.data(), frame.width, frame.height, time, faces[s]);
  }
};

CameraFaceSource::CameraFaceSource(CameraFeed& feed, Loader load)
    : feed_(feed), work_(std::make_shared<Work>()) {
  work_->load = std::move(load);
  std::shared_ptr<Work> work = work_;
  CameraFeed* feedOf = &feed;  // the feed starts its worker after this, and joins it before it goes
  feed.onStart = [work, feedOf] { work->Start(/*inBackground=*/!feedOf->waitForFrames); };
  feed.onFrame = [work](const CameraFrame& frame, double time, int slot) { work->Frame(frame, time, slot); };
}

CameraFaceSource::~CameraFaceSource() { work_->JoinLoader(); }

CameraFaceSource::CameraFaceSource(CameraFeed& feed, std::unique_ptr<FaceTracking> tracker)
    : CameraFaceSource(feed, Loader{}) {
  work_->tracker = std::move(tracker);
  work_->ready = work_->tracker != nullptr;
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
