// Face tracking as the player's side sees it: a tracker behind an interface, and the
// canonical face model, both from the face tracking module (OpenCV and dlib,
// engine/core/runtime_module.h), which is loaded at their first use, so a player that
// never tracks a face never loads those libraries. Tools and tests that link the tracker
// itself (face_tracker.h) use FaceTracker directly; it is a FaceTracking too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/result.h"
#include "platform/face/face_manager.h"
#include "platform/face/face_mesh.h"

namespace Terrace {

// Milliseconds each step of the last frame took.
struct FaceTrackingTimes {
  double detect = 0, landmarks = 0, pose = 0;
};

class FaceTracking {
 public:
  virtual ~FaceTracking() = default;
  // Tracks the face of one RGB frame taken at `time` seconds into `face` (whose arrays
  // keep their storage from frame to frame); false when there is no face.
  virtual bool Track(const uint8_t* rgb, int width, int height, double time, TrackedFace& face) = 0;
  // What the last Track took.
  virtual const FaceTrackingTimes& Times() const = 0;
};

// Both models from their files, in the module (any thread; it blocks while they load).
Result<std::unique_ptr<FaceTracking>> LoadFaceTracking(const std::string& detectorModel,
                                                       const std::string& landmarkModel);
// A copy of the canonical face model (face_mesh.h), built in the module.
Result<FaceMesh::Model> LoadCanonicalFaceModel();

}  // namespace Terrace
