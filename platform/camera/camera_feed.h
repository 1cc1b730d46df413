// The camera view: reads a camera source at its own frame rate on the player's clock,
// keeps the latest frame (for face tracking) and shows it as the picture behind the
// scene, filling the screen (cropped, never stretched). World units are the picture's
// pixels with y up: picture pixel (x, y) is the world point (x, -y); the picture lies at
// z = 100 and an orthographic camera looks at it from z = 0. A component of the camera
// scene; it owns the source, the texture, the quad and the camera object.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/texture.h"
#include "platform/camera/camera_source.h"

namespace Terrace {

class Camera;
class GameObject;

class CameraFeed : public Component {
 public:
  std::unique_ptr<CameraSource> source;  // set before the component starts

  // Reads the frames that are due by now (at most one a frame); readers call it so
  // that they see this frame's picture whatever the update order.
  void Advance();
  // The latest frame (index -1 before the first).
  const CameraFrame& Frame() const { return frame_; }
  const std::shared_ptr<Texture>& Picture() const { return texture_; }
  Camera* ViewCamera() const { return camera_.Get(); }

 protected:
  void Start() override;
  void Update() override { Advance(); }
  void LateUpdate() override;

 private:
  CameraFrame frame_;
  std::shared_ptr<Texture> texture_;
  Weak<Camera> camera_;
  Weak<GameObject> quad_;
  double startTime_ = -1;
  int64_t due_ = -1;
  bool ended_ = false;
};

}  // namespace Terrace
