// The face detector: BlazeFace (the front-camera model, 128x128 input) run through
// OpenCV's DNN module on the CPU. It finds the best face of an RGB picture with its box
// and six keypoints. Not a tracker (face_tracker.h smooths and poses); the caller owns it.
// The model file comes with ./dev setup (see platform/face/CMakeLists.txt).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/result.h"

namespace Terrace {

// Keypoint order of the model: the subject's right eye (on the left of an unmirrored
// picture), left eye, nose tip, mouth centre, right ear, left ear.
enum class FaceKeypoint { RightEye, LeftEye, NoseTip, Mouth, RightEar, LeftEar };
inline constexpr int kFaceKeypointCount = 6;

struct FaceDetection {
  float score = 0;          // 0..1
  Vector4 box{0, 0, 0, 0};  // x, y (top left), width, height; picture pixels, y down
  std::array<Vector2, kFaceKeypointCount> keypoints{};
};

// A square part of a picture to look in (the area around the last face), pixels.
struct FaceSearchArea {
  float x = 0, y = 0, size = 0;
};

class FaceDetector {
 public:
  static Result<std::unique_ptr<FaceDetector>> Load(const std::string& modelPath);
  ~FaceDetector();

  // The best face in the picture (or in `area` of it), if it scores at least minScore;
  // with `near`, the face whose centre is nearest that point instead (the face being
  // followed, when others are in view). Overlapping candidates are blended by score,
  // which steadies the keypoints.
  std::optional<FaceDetection> Detect(const uint8_t* rgb, int width, int height,
                                      std::optional<FaceSearchArea> area = std::nullopt,
                                      std::optional<Vector2> near = std::nullopt);

  float minScore = 0.6f;

 private:
  struct Impl;
  explicit FaceDetector(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace Terrace
