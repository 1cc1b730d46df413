// Follows one face through camera frames: the detector finds it (near where it was, else
// anywhere: the whole frame, then a closer look at one part of it a frame), the
// 68-point landmarks refine it, One Euro filters steady the points, the head pose is
// fitted to them and the canonical mesh laid on them, shaded by the frame's own light.
// A frame without the face loses it (the next face starts afresh, with no lag from the
// old place). Owned by a face source and used on its worker; not thread-safe.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "platform/face/face_detector.h"
#include "platform/face/face_landmarks.h"
#include "platform/face/face_manager.h"
#include "platform/face/face_tracking.h"
#include "platform/face/one_euro_filter.h"

namespace Terrace {

// Tuned on the sample face video (pixels of a 480x640 frame): a still face's mesh moves
// by a fraction of a pixel a frame, while a face swaying at 200 px/s lags by a few pixels.
inline constexpr OneEuroSettings kFaceSmoothing{0.5f, 0.1f, 1.0f};
// The camera's field of view across the picture's longer side, degrees (a phone's or a
// laptop's front camera).
inline constexpr float kCameraFieldOfView = 60;

class FaceTracker final : public FaceTracking {
 public:
  FaceTracker(std::unique_ptr<FaceDetector> detector, std::unique_ptr<FaceLandmarker> landmarker,
              OneEuroSettings smoothing = kFaceSmoothing);
  // Both models from their files (the landmarks' is shared with other trackers).
  static Result<std::unique_ptr<FaceTracker>> Load(const std::string& detectorModel, const std::string& landmarkModel);

  // Tracks the face of one RGB frame taken at `time` seconds into `face` (whose arrays
  // keep their storage from frame to frame); false when there is no face.
  bool Track(const uint8_t* rgb, int width, int height, double time, TrackedFace& face) override;
  FaceDetector& Detector() { return *detector_; }
  const FaceTrackingTimes& Times() const override { return times_; }

  float fieldOfView = kCameraFieldOfView;

 private:
  bool Find(const uint8_t* rgb, int width, int height, FaceDetection& found);
  void Lose();
  void Shade(const uint8_t* rgb, int width, int height, TrackedFace& face);

  std::unique_ptr<FaceDetector> detector_;
  std::unique_ptr<FaceLandmarker> landmarker_;
  std::array<OneEuroFilter, 2 * kFaceKeypointCount + 4> filters_;
  std::array<OneEuroFilter, 2 * kLandmarkCount> landmarkFilters_;
  std::optional<FaceDetection> last_;
  FaceLandmarks raw_{};
  std::optional<HeadPose> pose_;
  int search_ = 0;  // the part of the frame a lost face is looked for in next
  std::vector<float> light_;
  FaceTrackingTimes times_;
};

}  // namespace Terrace
