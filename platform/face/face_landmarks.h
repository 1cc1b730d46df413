// Dense facial landmarks: the 68-point shape predictor (an ensemble of regression trees,
// the model Debian ships in libdlib-data) fitted inside a face the detector found. The
// points follow the iBUG 300-W order: jaw 0-16 (the subject's right to left), brows
// 17-26, nose bridge 27-30, nostrils 31-35, right eye 36-41, left eye 42-47, outer lips
// 48-59, inner lips 60-67. The model (95 MB) loads once per process and is shared by
// every landmarker made from the same file; loading takes about half a second, so the
// camera scene loads it on its worker. A landmarker is used by one thread at a time.
#pragma once

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/result.h"
#include "platform/face/face_detector.h"

namespace Terrace {

inline constexpr int kLandmarkCount = 68;
using FaceLandmarks = std::array<Vector2, kLandmarkCount>;

namespace Landmark {
inline constexpr int kJawFirst = 0, kChin = 8, kJawLast = 16;
inline constexpr int kNoseTop = 27, kNoseTip = 30;
inline constexpr int kRightEyeOuter = 36, kRightEyeInner = 39, kLeftEyeInner = 42, kLeftEyeOuter = 45;
inline constexpr int kMouthRight = 48, kMouthLeft = 54;
inline constexpr int kInnerLipFirst = 60, kInnerTop = 62, kInnerBottom = 66;
// Centre of the subject's right (36-41) or left (42-47) eye.
Vector2 EyeCentre(const FaceLandmarks& points, bool right);
}  // namespace Landmark

// Where to look for the landmarks: the eye centres and the mouth centre of a face in
// picture pixels (from the detector's keypoints, or the last frame's landmarks).
struct LandmarkGuide {
  Vector2 rightEye, leftEye, mouth;
  static LandmarkGuide FromKeypoints(const FaceDetection& face);
  static LandmarkGuide FromLandmarks(const FaceLandmarks& points);
};

class FaceLandmarker {
 public:
  // The model of the setting TERRACE_FACE_LANDMARKS, else Debian's file.
  static std::string DefaultModelPath() {
    if (const char* configured = std::getenv("TERRACE_FACE_LANDMARKS"); configured && *configured) return configured;
    return "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
  }
  static Result<std::unique_ptr<FaceLandmarker>> Load(const std::string& modelPath);
  ~FaceLandmarker();

  // Fits the 68 points of the face guided by `guide` in an RGB picture (sub-pixel,
  // picture pixels, y down). False when the guide is degenerate.
  bool Fit(const uint8_t* rgb, int width, int height, const LandmarkGuide& guide, FaceLandmarks& out);

 private:
  struct Impl;
  explicit FaceLandmarker(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace Terrace
