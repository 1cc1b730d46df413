// The AR session's face side: while enabled it tracks the faces of the camera frames and
// shows one face object per tracked face, its mesh (the canonical face mesh, face_mesh.h)
// drawn with the face material. Enabled and disabled by the feature; the feature owns the
// material, the manager the face object. Faces come from a FaceSource (a tracker over
// camera frames, or a test's scripted faces). The face object's world space is the
// camera picture's pixels with y up, at z = faceDepth (see camera_feed.h): its mesh's
// vertices are moved there every frame, where the tracker projected them.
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

// A face seen in one frame, in camera-picture pixels (y down): the detector's box and six
// keypoints (right eye, left eye, nose tip, mouth, right ear, left ear), the 68
// landmarks, the head's pose, and the canonical mesh laid on it (face_mesh.h).
struct TrackedFace {
  Vector4 box{0, 0, 0, 0};  // x, y, width, height
  std::array<Vector2, kFaceKeypointCount> keypoints{};
  FaceLandmarks landmarks{};
  HeadPose head;
  float score = 1;
  // Per mesh vertex: its picture point (x, y) and camera depth (z, face units), and its
  // colour: the skin's light there (rgb, 1 = the face's average) and the paint's opacity
  // (a, the rim's feather).
  std::vector<Vector3> mesh;
  std::vector<Vector4> colors;
};

class FaceSource {
 public:
  virtual ~FaceSource() = default;
  // The face of the latest frame, if one was found; it stays valid until the next call.
  virtual const TrackedFace* CurrentFace() = 0;
};

class FaceManager : public Component {
 public:
  std::shared_ptr<Material> faceMaterial;
  std::shared_ptr<FaceSource> source;
  float faceDepth = 10;  // in front of the camera picture (see camera_feed.h)

  // The face being shown, or nullptr (tracking off, or no face in the frame).
  const TrackedFace* Face() const { return face_; }
  bool FaceVisible() const { return face_ != nullptr; }
  // The object that shows the face mesh (created on the first face; inactive while no
  // face is shown), or nullptr.
  GameObject* FaceObject() const { return faceObject_.Get(); }

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  void Show(const TrackedFace& face);

  const TrackedFace* face_ = nullptr;
  Weak<GameObject> faceObject_;
  std::shared_ptr<Mesh> mesh_;
};

}  // namespace Terrace
