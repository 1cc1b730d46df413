#include "platform/face/face_landmarks.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/imgproc.hpp>

namespace Terrace {

namespace {

// The predictor's trees read back from the model file. Kept apart from the library's
// own predictor so that the fit gives sub-pixel points and reuses its buffers.
struct LandmarkModel {
  dlib::matrix<float, 0, 1> initialShape;
  std::vector<std::vector<dlib::impl::regression_tree>> forests;
  std::vector<std::vector<unsigned long>> anchors;
  std::vector<std::vector<dlib::vector<float, 2>>> deltas;
};

Result<std::shared_ptr<const LandmarkModel>> ReadModel(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"landmark model not found: " + path + " (Debian's libdlib-data has it)"};
  auto model = std::make_shared<LandmarkModel>();
  try {
    int version = 0;
    dlib::deserialize(version, in);
    if (version != 1) return Error{"landmark model has version " + std::to_string(version) + ", not 1: " + path};
    dlib::deserialize(model->initialShape, in);
    dlib::deserialize(model->forests, in);
    dlib::deserialize(model->anchors, in);
    dlib::deserialize(model->deltas, in);
  } catch (const std::exception& e) {
    return Error{"landmark model does not load: " + path + ": " + e.what()};
  }
  if (model->initialShape.size() != 2 * kLandmarkCount || model->forests.empty() ||
      model->anchors.size() != model->forests.size() || model->deltas.size() != model->forests.size())
    return Error{"landmark model is not a 68-point face model: " + path};
  return std::shared_ptr<const LandmarkModel>(std::move(model));
}

// One load per file and process while anyone holds it: the model is read-only.
Result<std::shared_ptr<const LandmarkModel>> SharedModel(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<const LandmarkModel>> loaded;
  std::lock_guard lock(mutex);
  if (auto model = loaded[path].lock()) return model;
  auto model = ReadModel(path);
  if (model) loaded[path] = model.Value();
  return model;
}

// The fit looks at an upright square around the face: the detector-sized box (where the
// trees were trained to start) is kBox pixels of a kChip picture.
constexpr int kChip = 224;
constexpr float kBox = 140;
// The box relative to the eyes: centred 0.56 face units below the eyes' midpoint, 2.03
// units a side (the trees' own detector gives 2.03 on frontal faces; a little more fits
// turned faces better).
constexpr float kBoxBelowEyes = 0.56f, kBoxSide = 2.13f;

}  // namespace

namespace Landmark {
Vector2 EyeCentre(const FaceLandmarks& points, bool right) {
  const int first = right ? 36 : 42;
  Vector2 sum{0, 0};
  for (int i = first; i < first + 6; ++i) sum += points[static_cast<size_t>(i)];
  return sum / 6.0f;
}
}  // namespace Landmark

LandmarkGuide LandmarkGuide::FromKeypoints(const FaceDetection& face) {
  return {face.keypoints[0], face.keypoints[1], face.keypoints[3]};
}

LandmarkGuide LandmarkGuide::FromLandmarks(const FaceLandmarks& points) {
  Vector2 mouth{0, 0};
  for (int i = 60; i < 68; ++i) mouth += points[static_cast<size_t>(i)];
  return {Landmark::EyeCentre(points, true), Landmark::EyeCentre(points, false), mouth / 8.0f};
}

struct FaceLandmarker::Impl {
  std::shared_ptr<const LandmarkModel> model;
  // Reused on every fit.
  cv::Mat chip, gray;
  dlib::matrix<float, 0, 1> shape;
  std::vector<float> features;
};

FaceLandmarker::FaceLandmarker(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FaceLandmarker::~FaceLandmarker() = default;


Result<std::unique_ptr<FaceLandmarker>> FaceLandmarker::Load(const std::string& modelPath) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(modelPath, ec))
    return Error{"landmark model not found: " + modelPath + " (Debian's libdlib-data has it)"};
  auto model = SharedModel(modelPath);
  if (!model) return Error{model.ErrorText()};
  auto impl = std::make_unique<Impl>();
  impl->model = std::move(model.Value());
  impl->chip.create(kChip, kChip, CV_8UC3);
  impl->gray.create(kChip, kChip, CV_8UC1);
  return std::unique_ptr<FaceLandmarker>(new FaceLandmarker(std::move(impl)));
}

bool FaceLandmarker::Fit(const uint8_t* rgb, int width, int height, const LandmarkGuide& guide, FaceLandmarks& out) {
  if (!rgb || width <= 0 || height <= 0) return false;
  Impl& m = *impl_;
  const LandmarkModel& model = *m.model;
  const Vector2 mid = (guide.rightEye + guide.leftEye) * 0.5f;
  const Vector2 across = guide.leftEye - guide.rightEye;
  const float eyes = glm::length(across);
  // A turned head shortens the eyes' distance, a nodding one the eyes-to-mouth one.
  const float unit = std::max(eyes, glm::length(guide.mouth - mid));
  if (!(unit > 2) || !std::isfinite(unit)) return false;
  const Vector2 ex = eyes > 1e-3f ? across / eyes : Vector2{1, 0};
  const Vector2 ey{-ex.y, ex.x};
  const Vector2 centre = mid + ey * (kBoxBelowEyes * unit);
  const float k = kBoxSide * unit / kBox;  // picture pixels per chip pixel
  const float half = kChip / 2.0f;
  // Chip pixel c lies at picture point centre + k ((cx - half) ex + (cy - half) ey).
  const Vector2 origin = centre - k * half * (ex + ey);
  const cv::Matx23f chipToPicture(k * ex.x, k * ey.x, origin.x, k * ex.y, k * ey.y, origin.y);
  const cv::Mat picture(height, width, CV_8UC3, const_cast<uint8_t*>(rgb));
  cv::warpAffine(picture, m.chip, chipToPicture, m.chip.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_REPLICATE);
  cv::cvtColor(m.chip, m.gray, cv::COLOR_RGB2GRAY);
  const dlib::cv_image<unsigned char> image(m.gray);
  const auto boxStart = static_cast<long>(half - kBox / 2);
  const dlib::rectangle box(boxStart, boxStart, boxStart + static_cast<long>(kBox) - 1, boxStart + static_cast<long>(kBox) - 1);

  m.shape = model.initialShape;
  for (size_t level = 0; level < model.forests.size(); ++level) {
    dlib::impl::extract_feature_pixel_values(image, box, m.shape, model.initialShape, model.anchors[level],
                                             model.deltas[level], m.features);
    unsigned long leaf = 0;
    for (const auto& tree : model.forests[level]) m.shape += tree(m.features, leaf);
  }
  const dlib::point_transform_affine toChip = dlib::impl::unnormalizing_tform(box);
  for (int i = 0; i < kLandmarkCount; ++i) {
    const dlib::dpoint c = toChip(dlib::impl::location(m.shape, static_cast<unsigned long>(i)));
    out[static_cast<size_t>(i)] = origin + k * (static_cast<float>(c.x()) * ex + static_cast<float>(c.y()) * ey);
  }
  return true;
}

}  // namespace Terrace
