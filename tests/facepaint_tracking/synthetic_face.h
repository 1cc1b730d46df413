// Turned, tilted and expressive faces with known landmarks, for the tracking tests: the
// face photograph laid on our canonical 3D face (each mesh triangle takes the photo's
// triangle where the tracker put that triangle on the frontal photo) and drawn in a
// chosen pose by a pinhole camera. The landmarks' true places are the canonical mesh's
// landmark vertices, posed and projected. Test code; plain OpenCV.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "platform/face/face_mesh.h"

namespace Terrace::Testing {

struct SyntheticFace {
  cv::Mat rgb;           // CV_8UC3, rows top first
  FaceLandmarks truth{};  // picture pixels
};

class FaceRenderer {
 public:
  // `photoRgb` and where each mesh vertex lies on it (a tracked frontal face's mesh).
  FaceRenderer(cv::Mat photoRgb, std::vector<Vector3> photoMesh);
  // The face in `pose` on a plain backdrop; `mouthOpen` drops the lower lip and the
  // chin by that many face units.
  SyntheticFace Render(const HeadPose& pose, const CameraModel& camera, int width, int height, float mouthOpen = 0) const;

 private:
  cv::Mat photo_;
  std::vector<Vector3> photoMesh_;
};

}  // namespace Terrace::Testing
