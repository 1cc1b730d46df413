// The AR session's face side: while enabled it tracks the faces of the camera frames and
// shows one face object per tracked face, its mesh (the canonical face mesh, face_mesh.h)
// drawn with the face material. Enabled and disabled by the feature; the feature owns the
// material, the manager the face object. Faces come from a FaceSource (a tracker over
// camera frames, or a test's scripted poses). The face object's world space is the
// camera picture's pixels with y up, at z = faceDepth (see camera_feed.h).
#pragma once

#include <memory>
#include <array>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "platform/face/face_mesh.h"

namespace Terrace {

class GameObject;

// A face seen in one frame: its box and six keypoints (right eye, left eye, nose tip,
// mouth, right ear, left ear) in camera-image pixels, y down, and the canonical mesh's
// pose on it.
struct TrackedFace {
  Vector4 box{0, 0, 0, 0};  // x, y, width, height
  std::array<Vector2, kFaceKeypointCount> keypoints{};
  FacePose pose;
  float score = 1;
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
  float faceDepth = 10;  // in front of the camera picture (see camera_feed.h)

  // The face being shown, or none (tracking off, or no face in the frame).
  const std::optional<TrackedFace>& Face() const { return face_; }
  bool FaceVisible() const { return face_.has_value(); }
  // The object that shows the face mesh (created on the first face; inactive while no
  // face is shown), or nullptr.
  GameObject* FaceObject() const { return faceObject_.Get(); }

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  void Show(const TrackedFace& face);

  std::optional<TrackedFace> face_;
  Weak<GameObject> faceObject_;
  std::shared_ptr<Mesh> mesh_;
};

}  // namespace Terrace
