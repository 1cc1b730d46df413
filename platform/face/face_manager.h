// The AR session's face side: while enabled it tracks the faces of the camera frames and
// shows one face object per tracked face, its mesh drawn with the face material. Enabled
// and disabled by the feature; the feature owns the material, the manager the faces.
// Faces come from a FaceSource (a tracker over camera frames, or a test's scripted poses).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/material.h"

namespace Terrace {

// A face seen in one frame: its box and six keypoints (right eye, left eye, nose tip,
// mouth, right ear, left ear) in camera-image pixels, y down.
struct TrackedFace {
  Vector4 box{0, 0, 0, 0};  // x, y, width, height
  std::vector<Vector2> keypoints;
};

class FaceSource {
 public:
  virtual ~FaceSource() = default;
  // The face of the latest frame, if one was found.
  virtual std::optional<TrackedFace> CurrentFace() = 0;
};

class FaceManager : public Component {
 public:
  std::shared_ptr<Material> faceMaterial;
  std::shared_ptr<FaceSource> source;

  // The face being shown, or none (tracking off, or no face in the frame).
  const std::optional<TrackedFace>& Face() const { return face_; }
  bool FaceVisible() const { return face_.has_value(); }

 protected:
  void Update() override;
  void OnDisable() override { face_.reset(); }

 private:
  std::optional<TrackedFace> face_;
};

}  // namespace Terrace
