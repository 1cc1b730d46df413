#include "platform/face/face_tracker.h"

#include <algorithm>

#include "platform/face/face_mesh.h"

namespace Terrace {

namespace {
FaceSearchArea SearchAround(const FaceDetection& face) {
  const float side = 2.2f * std::max(face.box.z, face.box.w);
  return {face.box.x + face.box.z / 2 - side / 2, face.box.y + face.box.w / 2 - side / 2, side};
}
}  // namespace

FaceTracker::FaceTracker(std::unique_ptr<FaceDetector> detector, OneEuroSettings smoothing)
    : detector_(std::move(detector)) {
  filters_.fill(OneEuroFilter(smoothing));
}

std::optional<TrackedFace> FaceTracker::Track(const uint8_t* rgb, int width, int height, double time) {
  std::optional<FaceDetection> found;
  // Look around the last face first: the face then fills more of the detector's input.
  if (last_) found = detector_->Detect(rgb, width, height, SearchAround(*last_));
  if (!found) {
    if (last_)
      for (auto& f : filters_) f.Reset();  // lost: the next face is not pulled towards the old place
    found = detector_->Detect(rgb, width, height);
    // A face found in the whole frame is small in the detector's input: look again
    // around it, as on the frames that follow, so that a new face starts where they
    // will see it.
    if (found)
      if (auto closer = detector_->Detect(rgb, width, height, SearchAround(*found))) found = closer;
  }
  if (!found) {
    last_.reset();
    return std::nullopt;
  }
  TrackedFace face;
  face.score = found->score;
  size_t f = 0;
  for (size_t i = 0; i < kFaceKeypointCount; ++i) {
    face.keypoints[i].x = filters_[f++].Filter(found->keypoints[i].x, time);
    face.keypoints[i].y = filters_[f++].Filter(found->keypoints[i].y, time);
  }
  for (int c = 0; c < 4; ++c) face.box[c] = filters_[f++].Filter(found->box[c], time);
  face.pose = FitFacePose(face.keypoints);
  last_ = found;
  last_->box = face.box;
  return face;
}

}  // namespace Terrace
