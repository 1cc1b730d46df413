/*
 * Runs the face tracker on the camera feed's current frame and caches the result, and finds the
 * model and sample video files. A feed that is gone or a missing tracker gives no face.
 */
#include "platform/face/camera_face_source.h"

#include <filesystem>

#include "platform/camera/camera_feed.h"
#include "platform/settings.h"

namespace Terrace {

CameraFaceSource::CameraFaceSource(Weak<CameraFeed> feed, std::unique_ptr<FaceTracker> tracker)
    : feed_(feed), tracker_(std::move(tracker)) {}

std::optional<TrackedFace> CameraFaceSource::CurrentFace() {
  CameraFeed* feed = feed_.Get();
  if (!feed || !tracker_) return std::nullopt;
  feed->Advance();
  const CameraFrame& frame = feed->Frame();
  // Nothing has been read yet, or this frame was already tracked: the cached answer stands and the
  // tracker is not run twice.
  if (frame.index < 0 || frame.index == trackedIndex_) return face_;
  trackedIndex_ = frame.index;
  const double fps = feed->source ? feed->source->FramesPerSecond() : 30;
  // Time follows the frames, not the wall clock: frame 45 at 30 a second is 1.5 seconds.
  face_ = tracker_->Track(frame.rgb.data(), frame.width, frame.height, static_cast<double>(frame.index) / fps);
  return face_;
}

std::string FaceModelPath(const Settings* settings) {
  if (settings) {
    std::string configured = settings->Get("TERRACE_FACE_MODEL");
    if (!configured.empty()) return configured;
  }
  return TERRACE_FACE_MODEL_FILE;
}

std::string SampleFaceVideoPath() {
  std::error_code ec;
  const std::string path = TERRACE_SAMPLE_FACE_VIDEO;
  return std::filesystem::is_regular_file(path, ec) ? path : "";
}

}  // namespace Terrace
