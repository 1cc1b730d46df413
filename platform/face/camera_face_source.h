// Faces tracked on the camera view's frames, on the feed's worker: each new frame goes
// through the tracker once, on the feed's clock (frame index over frame rate), so a run
// on a file repeats to the bit when the feed waits for its frames. The tracker's models
// load on the worker too, before its first frame (until then frames show no face). The
// frame loop reads the face of the frame it shows, kept with that frame's buffer: no
// copy. Attach it to the feed before the feed starts. A feed that does not wait for its
// frames loads the models on a thread of their own, so its picture shows meanwhile.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/result.h"
#include "platform/face/face_manager.h"
#include "platform/face/face_tracking.h"

namespace Terrace {

class CameraFeed;
struct Settings;

class CameraFaceSource final : public FaceSource {
 public:
  using Loader = std::function<Result<std::unique_ptr<FaceTracking>>()>;
  CameraFaceSource(CameraFeed& feed, Loader load);
  CameraFaceSource(CameraFeed& feed, std::unique_ptr<FaceTracking> tracker);
  // Waits for the models' loading thread, if it still runs.
  ~CameraFaceSource() override;
  CameraFaceSource(const CameraFaceSource&) = delete;
  CameraFaceSource& operator=(const CameraFaceSource&) = delete;
  const TrackedFace* CurrentFace() override;

  // The models could not be loaded (logged once on the frame loop), or "".
  std::string LoadError() const;

 private:
  struct Work;
  Weak<CameraFeed> feed_;
  std::shared_ptr<Work> work_;
  bool reported_ = false;
};

// The face model: the setting TERRACE_FACE_MODEL, else the file ./dev setup fetched.
std::string FaceModelPath(const Settings* settings);
// The landmark model: the setting TERRACE_FACE_LANDMARKS, else Debian's file.
std::string FaceLandmarkModelPath(const Settings* settings);
// The sample face video made at build time (for a desktop without a camera), or "".
std::string SampleFaceVideoPath();

}  // namespace Terrace
