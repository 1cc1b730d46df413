/*
 * Finds one face in an RGB picture with an ONNX network run on the CPU through OpenCV. Load checks
 * the model and sets up the buffers; Detect then maps a square of the picture onto the network's
 * input, turns the raw outputs into boxes and keypoints in picture pixels, and picks one face.
 * Overlapping candidates are averaged into that face rather than discarded. The buffers are shared
 * between calls, so one detector must not run Detect on two threads at once.
 */
#include "platform/face/face_detector.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

namespace Terrace {

namespace {

constexpr int kInput = 128;

struct Anchor {
  float x, y;
};

// The front model's SSD anchors: a 16x16 grid of stride 8 with two anchors a cell, then
// an 8x8 grid of stride 16 with six; unit size, centred in their cells (896 in all).
std::vector<Anchor> MakeAnchors() {
  // The order must match the network's output rows, as Detect pairs them by index: row by row,
  // then along x, then the anchors of a cell. The first grid gives 16 * 16 * 2 = 512 and the
  // second 8 * 8 * 6 = 384.
  std::vector<Anchor> anchors;
  anchors.reserve(896);
  const struct {
    int grid, perCell;
  } layers[] = {{16, 2}, {8, 6}};
  for (const auto& layer : layers)
    for (int y = 0; y < layer.grid; ++y)
      for (int x = 0; x < layer.grid; ++x)
        for (int k = 0; k < layer.perCell; ++k)
          anchors.push_back({(static_cast<float>(x) + 0.5f) / static_cast<float>(layer.grid),
                             (static_cast<float>(y) + 0.5f) / static_cast<float>(layer.grid)});
  return anchors;
}

// The network gives raw logits; this brings them to 0..1 for comparison with minScore, a logit of
// 0 giving 0.5.
float Sigmoid(float logit) { return 1.0f / (1.0f + std::exp(-std::clamp(logit, -100.0f, 100.0f))); }

// Intersection over union, with a box held as left, top, width, height. Two 10x10 boxes shifted by
// 5 along x share 50 of 150, so 0.33; boxes without area give 0.
float Overlap(const FaceDetection& a, const FaceDetection& b) {
  const float x0 = std::max(a.box.x, b.box.x), y0 = std::max(a.box.y, b.box.y);
  const float x1 = std::min(a.box.x + a.box.z, b.box.x + b.box.z), y1 = std::min(a.box.y + a.box.w, b.box.y + b.box.w);
  const float inter = std::max(0.0f, x1 - x0) * std::max(0.0f, y1 - y0);
  const float uni = a.box.z * a.box.w + b.box.z * b.box.w - inter;
  return uni > 0 ? inter / uni : 0;
}

}  // namespace

struct FaceDetector::Impl {
  cv::dnn::Net net;
  std::vector<std::string> outputs;
  std::vector<Anchor> anchors = MakeAnchors();
  // Reused every frame.
  cv::Mat square, input, blob;
  std::vector<cv::Mat> results;
  // Its capacity, reserved in Load, is also the limit on candidates kept per frame.
  std::vector<FaceDetection> candidates;
};

FaceDetector::FaceDetector(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FaceDetector::~FaceDetector() = default;

Result<std::unique_ptr<FaceDetector>> FaceDetector::Load(const std::string& modelPath) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(modelPath, ec))
    return Error{"face model not found: " + modelPath + " (./dev setup fetches it)"};
  auto impl = std::make_unique<Impl>();
  try {
    impl->net = cv::dnn::readNetFromONNX(modelPath);
  } catch (const cv::Exception& e) {
    return Error{"face model does not load: " + modelPath + ": " + e.what()};
  }
  if (impl->net.empty()) return Error{"face model does not load: " + modelPath};
  impl->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
  impl->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
  impl->outputs = impl->net.getUnconnectedOutLayersNames();
  // Detect reads results 0 to 3 by position, so another count is refused here.
  if (impl->outputs.size() != 4) return Error{"face model has " + std::to_string(impl->outputs.size()) + " outputs, not 4"};
  // Channels come last, which lets Detect lay an ordinary three-channel image over this memory.
  impl->blob.create(std::vector<int>{1, kInput, kInput, 3}, CV_32F);
  impl->candidates.reserve(64);
  return std::unique_ptr<FaceDetector>(new FaceDetector(std::move(impl)));
}

// Gives nothing for an empty picture or when no anchor reaches minScore. Rows must be tightly
// packed. A search area smaller than 16 pixels is ignored, and `near` picks the closest candidate
// instead of the highest score.
std::optional<FaceDetection> FaceDetector::Detect(const uint8_t* rgb, int width, int height,
                                                  std::optional<FaceSearchArea> area, std::optional<Vector2> near) {
  if (!rgb || width <= 0 || height <= 0) return std::nullopt;
  Impl& m = *impl_;
  const cv::Mat picture(height, width, CV_8UC3, const_cast<uint8_t*>(rgb));
  // The square looked in: the search area, or the whole picture padded to a square.
  float sx = 0, sy = 0, side = static_cast<float>(std::max(width, height));
  if (area && area->size >= 16) {
    sx = area->x;
    sy = area->y;
    side = area->size;
  } else {
    // Centres the padded square: a 640x480 picture gives side 640, sx 0 and sy -80, so 80 black
    // rows lie above and below.
    sx = (static_cast<float>(width) - side) / 2;
    sy = (static_cast<float>(height) - side) / 2;
  }
  // Maps the square onto the 128x128 input; outside the picture is black.
  const float k = static_cast<float>(kInput) / side;
  // Forward map from picture to input. In that 640x480 case k is 0.2 and the picture's centre
  // (320, 240) lands on (64, 64).
  const cv::Matx23f toInput(k, 0, -sx * k, 0, k, -sy * k);
  cv::warpAffine(picture, m.square, toInput, cv::Size(kInput, kInput), cv::INTER_AREA, cv::BORDER_CONSTANT,
                 cv::Scalar(0, 0, 0));
  // A view of the blob's own memory. Size and type must match the conversion below, or convertTo
  // would allocate elsewhere and the network would see old data.
  cv::Mat blobImage(kInput, kInput, CV_32FC3, m.blob.ptr<float>());
  // Brings bytes from 0..255 to -1..1.
  m.square.convertTo(blobImage, CV_32FC3, 1.0 / 127.5, -1.0);
  m.net.setInput(m.blob);
  m.net.forward(m.results, m.outputs);

  // Outputs: scores and regressors of the 512 anchors, then of the 384.
  m.candidates.clear();
  size_t anchorBase = 0;
  for (int pair = 0; pair < 2; ++pair) {
    // Relies on the output order: both score tensors first, then both regressor tensors, with the
    // larger grid leading in each pair.
    const cv::Mat& scores = m.results[static_cast<size_t>(pair)];
    const cv::Mat& boxes = m.results[static_cast<size_t>(pair) + 2];
    const int count = scores.size[1];
    const float* s = scores.ptr<float>();
    const float* r = boxes.ptr<float>();
    for (int i = 0; i < count; ++i) {
      const float score = Sigmoid(s[i]);
      if (score < minScore) continue;
      const Anchor& a = m.anchors[anchorBase + static_cast<size_t>(i)];
      // Each anchor has 16 values: centre offset, width and height, then keypoints as x, y pairs.
      const float* v = r + static_cast<ptrdiff_t>(i) * 16;
      auto toPicture = [&](float ix, float iy) {
        // Offsets are in input pixels from the anchor. With sx 0, side 640, anchor x 0.53125 and
        // an offset of 12.8, the result is (0.1 + 0.53125) * 640 = 404.
        return Vector2{sx + (ix / kInput + a.x) * side, sy + (iy / kInput + a.y) * side};
      };
      FaceDetection d;
      d.score = score;
      const Vector2 centre = toPicture(v[0], v[1]);
      // Sizes scale without the anchor: 32 input pixels in a side of 640 are 160 picture pixels.
      const float w = v[2] / kInput * side, h = v[3] / kInput * side;
      d.box = {centre.x - w / 2, centre.y - h / 2, w, h};
      for (int p = 0; p < kFaceKeypointCount; ++p)
        d.keypoints[static_cast<size_t>(p)] = toPicture(v[4 + 2 * p], v[5 + 2 * p]);
      // Once full, later anchors are dropped whatever their score, so the vector never
      // reallocates.
      if (m.candidates.size() < m.candidates.capacity()) m.candidates.push_back(d);
    }
    // Moves on to the second grid's anchors, which follow the first grid's in the same list.
    anchorBase += static_cast<size_t>(count);
  }
  if (m.candidates.empty()) return std::nullopt;
  auto centre = [](const FaceDetection& d) { return Vector2{d.box.x + d.box.z / 2, d.box.y + d.box.w / 2}; };
  const auto best =
      near ? std::min_element(m.candidates.begin(), m.candidates.end(),
                              [&](const FaceDetection& a, const FaceDetection& b) {
                                return glm::length(centre(a) - *near) < glm::length(centre(b) - *near);
                              })
           : std::max_element(m.candidates.begin(), m.candidates.end(),
                              [](const FaceDetection& a, const FaceDetection& b) { return a.score < b.score; });
  // Blend every candidate that overlaps the best one, weighted by score.
  FaceDetection blended = *best;
  float total = 0;
  Vector4 box{0, 0, 0, 0};
  std::array<Vector2, kFaceKeypointCount> points{};
  for (const FaceDetection& c : m.candidates) {
    // The best candidate overlaps itself fully and so counts too, unless its box has no area; then
    // `total` can stay 0 and the best is returned unblended.
    if (Overlap(c, *best) < 0.3f) continue;
    total += c.score;
    box = box + c.box * c.score;
    for (size_t p = 0; p < points.size(); ++p) points[p] = points[p] + c.keypoints[p] * c.score;
  }
  if (total > 0) {
    // Scores 0.9 and 0.6 with left edges 100 and 110 give (90 + 66) / 1.5 = 104.
    blended.box = box * (1 / total);
    for (size_t p = 0; p < points.size(); ++p) blended.keypoints[p] = points[p] * (1 / total);
  }
  // The score stays that of the chosen candidate; only the box and keypoints are averaged.
  return blended;
}

}  // namespace Terrace
