// Follows one face through camera frames: the detector finds it (near where it was, else
// anywhere), One Euro filters steady its keypoints and box, the canonical mesh's pose is
// fitted to them, and a frame without a face loses it (the next face starts afresh, with
// no lag from the old place). Owned by a face source; not thread-safe.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/face/face_detector.h"
#include "platform/face/face_manager.h"
#include "platform/face/one_euro_filter.h"

namespace Terrace {

// Tuned on the sample face video (pixels of a 480x640 frame): a still face's mesh moves
// by under half a pixel a frame, while a face swaying at 200 px/s lags by a few pixels.
inline constexpr OneEuroSettings kFaceSmoothing{0.5f, 0.1f, 1.0f};

class FaceTracker {
 public:
  explicit FaceTracker(std::unique_ptr<FaceDetector> detector, OneEuroSettings smoothing = kFaceSmoothing);

  // Tracks the face of one RGB frame taken at `time` seconds.
  std::optional<TrackedFace> Track(const uint8_t* rgb, int width, int height, double time);
  FaceDetector& Detector() { return *detector_; }

 private:
  std::unique_ptr<FaceDetector> detector_;
  std::array<OneEuroFilter, 2 * kFaceKeypointCount + 4> filters_;
  std::optional<FaceDetection> last_;
};

}  // namespace Terrace
