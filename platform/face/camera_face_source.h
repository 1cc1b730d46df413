// Faces tracked on the camera view's frames: each new frame of the feed goes through the
// tracker once, on the feed's clock (frame index over frame rate), so a run on a file
// repeats to the bit. The face source the player hands to the face manager; it shares
// the feed with the scene and owns its tracker.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/result.h"
#include "platform/face/face_manager.h"
#include "platform/face/face_tracker.h"

namespace Terrace {

class CameraFeed;
struct Settings;

class CameraFaceSource final : public FaceSource {
 public:
  CameraFaceSource(Weak<CameraFeed> feed, std::unique_ptr<FaceTracker> tracker);
  std::optional<TrackedFace> CurrentFace() override;

 private:
  Weak<CameraFeed> feed_;
  std::unique_ptr<FaceTracker> tracker_;
  int64_t trackedIndex_ = -1;
  std::optional<TrackedFace> face_;
};

// The face model: the setting TERRACE_FACE_MODEL, else the file ./dev setup fetched.
std::string FaceModelPath(const Settings* settings);
// The sample face video made at build time (for a desktop without a camera), or "".
std::string SampleFaceVideoPath();

}  // namespace Terrace
