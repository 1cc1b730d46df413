#include "platform/face/face_tracker.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/face/face_mesh.h"

namespace Terrace {

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

FaceSearchArea SearchAround(const Vector4& box) {
  const float side = 2.2f * std::max(box.z, box.w);
  return {box.x + box.z / 2 - side / 2, box.y + box.w / 2 - side / 2, side};
}

// The closer looks at a frame where a whole-frame search found nothing: a 3x3 grid of
// overlapping squares, each 0.4 of the frame's longer side (small faces come out about
// two and a half times larger in the detector's input).
constexpr int kParts = 9;
FaceSearchArea Part(int index, int width, int height) {
  const float side = 0.4f * static_cast<float>(std::max(width, height));
  const int col = index % 3, row = index / 3;
  const float x = (static_cast<float>(width) - side) * static_cast<float>(col) / 2;
  const float y = (static_cast<float>(height) - side) * static_cast<float>(row) / 2;
  return {x, y, side};
}

float Luminance(const uint8_t* rgb, int width, int height, Vector2 at, float step) {
  float sum = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int x = std::clamp(static_cast<int>(at.x + static_cast<float>(dx) * step), 0, width - 1);
      const int y = std::clamp(static_cast<int>(at.y + static_cast<float>(dy) * step), 0, height - 1);
      const uint8_t* p = rgb + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
      sum += 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
  return sum / 9;
}

}  // namespace

FaceTracker::FaceTracker(std::unique_ptr<FaceDetector> detector, std::unique_ptr<FaceLandmarker> landmarker,
                         OneEuroSettings smoothing)
    : detector_(std::move(detector)), landmarker_(std::move(landmarker)) {
  filters_.fill(OneEuroFilter(smoothing));
  landmarkFilters_.fill(OneEuroFilter(smoothing));
}

Result<std::unique_ptr<FaceTracker>> FaceTracker::Load(const std::string& detectorModel, const std::string& landmarkModel) {
  auto detector = FaceDetector::Load(detectorModel);
  if (!detector) return Error{detector.ErrorText()};
  auto landmarker = FaceLandmarker::Load(landmarkModel);
  if (!landmarker) return Error{landmarker.ErrorText()};
  return std::make_unique<FaceTracker>(std::move(detector.Value()), std::move(landmarker.Value()));
}

void FaceTracker::Lose() {
  if (last_) {
    for (auto& f : filters_) f.Reset();  // the next face is not pulled towards the old place
    for (auto& f : landmarkFilters_) f.Reset();
    search_ = 0;
  }
  last_.reset();
  pose_.reset();
  light_.clear();
}

bool FaceTracker::Find(const uint8_t* rgb, int width, int height, FaceDetection& found) {
  std::optional<FaceDetection> seen;
  if (last_) {
    // Around the last face (it then fills more of the detector's input), keeping to it
    // when another face is near.
    const Vector2 centre{last_->box.x + last_->box.z / 2, last_->box.y + last_->box.w / 2};
    seen = detector_->Detect(rgb, width, height, SearchAround(last_->box), centre);
  } else {
    // A lost face: the whole frame, and when that finds nothing one of its parts in
    // turn (two looks without landmarks: no more work than a tracked frame's).
    seen = detector_->Detect(rgb, width, height);
    if (!seen) {
      seen = detector_->Detect(rgb, width, height, Part(search_, width, height));
      search_ = (search_ + 1) % kParts;
    }
  }
  if (!seen) return false;
  found = *seen;
  return true;
}

bool FaceTracker::Track(const uint8_t* rgb, int width, int height, double time, TrackedFace& face) {
  times_ = {};
  if (!rgb || width <= 0 || height <= 0) return false;
  auto start = Clock::now();
  FaceDetection found;
  const bool following = last_.has_value();
  if (!Find(rgb, width, height, found)) {
    times_.detect = Ms(start);
    Lose();
    return false;
  }
  times_.detect = Ms(start);

  // The landmarks, started from the last frame's while the face stays about where they
  // were, else from the detector's keypoints.
  start = Clock::now();
  LandmarkGuide guide = LandmarkGuide::FromKeypoints(found);
  if (following) {
    const LandmarkGuide previous = LandmarkGuide::FromLandmarks(raw_);
    const float eyes = glm::length(previous.leftEye - previous.rightEye);
    const Vector2 moved = (guide.rightEye + guide.leftEye - previous.rightEye - previous.leftEye) * 0.5f;
    if (glm::length(moved) < 0.25f * eyes) guide = previous;
  }
  if (!landmarker_->Fit(rgb, width, height, guide, raw_)) {
    times_.landmarks = Ms(start);
    Lose();
    return false;
  }
  for (size_t i = 0; i < kLandmarkCount; ++i) {
    face.landmarks[i].x = landmarkFilters_[2 * i].Filter(raw_[i].x, time);
    face.landmarks[i].y = landmarkFilters_[2 * i + 1].Filter(raw_[i].y, time);
  }
  times_.landmarks = Ms(start);

  start = Clock::now();
  face.score = found.score;
  size_t f = 0;
  for (size_t i = 0; i < kFaceKeypointCount; ++i) {
    face.keypoints[i].x = filters_[f++].Filter(found.keypoints[i].x, time);
    face.keypoints[i].y = filters_[f++].Filter(found.keypoints[i].y, time);
  }
  for (int c = 0; c < 4; ++c) face.box[c] = filters_[f++].Filter(found.box[c], time);
  const CameraModel camera = CameraModel::ForPicture(width, height, fieldOfView);
  face.head = FitHeadPose(face.landmarks, camera, pose_ ? &*pose_ : nullptr);
  pose_ = face.head;
  face.mesh.resize(static_cast<size_t>(FaceMesh::Canonical().VertexCount()));
  PoseMesh(face.landmarks, face.head, camera, face.mesh);
  Shade(rgb, width, height, face);
  times_.pose = Ms(start);
  last_ = found;
  last_->box = face.box;
  return true;
}

void FaceTracker::Shade(const uint8_t* rgb, int width, int height, TrackedFace& face) {
  // The paint takes the skin's light: each vertex is lit by the picture's brightness
  // around it over the face's average, steadied over a few frames.
  const FaceMesh::Model& model = FaceMesh::Canonical();
  const size_t count = face.mesh.size();
  face.colors.resize(count);
  const float eyes = glm::length(Landmark::EyeCentre(face.landmarks, false) - Landmark::EyeCentre(face.landmarks, true));
  const float step = std::max(1.0f, eyes / 24);
  float total = 0, weight = 0;
  for (size_t v = 0; v < count; ++v) {
    const float l = Luminance(rgb, width, height, {face.mesh[v].x, face.mesh[v].y}, step);
    face.colors[v].r = l;
    if (model.opacity[v] > 0.5f) {
      total += l;
      weight += 1;
    }
  }
  const float average = weight > 0 ? std::max(8.0f, total / weight) : 128.0f;
  const bool fresh = light_.size() != count;
  if (fresh) light_.assign(count, 1.0f);
  for (size_t v = 0; v < count; ++v) {
    const float target = std::clamp(face.colors[v].r / average, 0.45f, 1.3f);
    light_[v] = fresh ? target : light_[v] + 0.4f * (target - light_[v]);
    face.colors[v] = {light_[v], light_[v], light_[v], model.opacity[v]};
  }
}

}  // namespace Terrace
