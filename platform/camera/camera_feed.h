// The camera view: reads a camera source on a worker thread at the source's frame rate
// on the player's clock, hands each frame to the work attached to it (face tracking) on
// that worker, and shows the latest frame as the picture behind the scene, filling the
// screen (cropped, never stretched). The frame loop takes the latest finished frame
// without copying it: the worker fills one of three buffers while the loop shows
// another. World units are the picture's pixels with y up: picture pixel (x, y) is the
// world point (x, -y); the picture lies at z = 100 and an orthographic camera looks at
// it from z = 0. A component of the camera scene; it owns the source, the worker, the
// texture, the quad and the camera object.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/texture.h"
#include "platform/camera/camera_source.h"

namespace Terrace {

class Camera;
class GameObject;

class CameraFeed : public Component {
 public:
  ~CameraFeed() override;

  // Set before the component starts.
  std::unique_ptr<CameraSource> source;
  // Runs first on the worker (loading models), then `onFrame` for every frame the loop
  // will see, with its time on the feed's clock (index over frame rate) and the buffer
  // (0..2) it lands in; results kept per buffer are the loop's to read while Slot() names
  // that buffer.
  std::function<void()> onStart;
  std::function<void(const CameraFrame& frame, double time, int slot)> onFrame;
  // Each frame of the loop waits until the worker has done the frame due (so that a run
  // on a file repeats to the bit: tests, offline rendering). Off: the loop never waits.
  bool waitForFrames = false;

  // Takes the latest finished frame (at most one new frame a frame of the loop); readers
  // call it so that they see this frame's picture whatever the update order.
  void Advance();
  // The latest frame taken (index -1 before the first).
  const CameraFrame& Frame() const;
  // Its buffer, or -1 before the first.
  int Slot() const { return hasFront_ ? front_ : -1; }
  const std::shared_ptr<Texture>& Picture() const { return texture_; }
  Camera* ViewCamera() const { return camera_.Get(); }

 protected:
  void Start() override;
  void Update() override { Advance(); }
  void LateUpdate() override;
  void OnDestroy() override { Stop(); }

 private:
  struct Buffer {
    CameraFrame frame;
    std::vector<uint8_t> rgba;
  };
  static constexpr int kFresh = 4;

  void Work();
  void Stop();

  std::array<Buffer, 3> buffers_;
  std::atomic<int> latest_{1};  // the buffer last finished, | kFresh until the loop takes it
  int back_ = 0;                // the worker's
  int front_ = 2;               // the loop's
  bool hasFront_ = false;

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  int64_t due_ = -1;        // the frame the loop wants (guarded by mutex_)
  int64_t finished_ = -1;   // the last frame the worker finished (guarded)
  bool ended_ = false;      // the source has no more frames (guarded)
  bool stopping_ = false;   // (guarded)
  double fps_ = 30;

  std::shared_ptr<Texture> texture_;
  Weak<Camera> camera_;
  Weak<GameObject> quad_;
  double startTime_ = -1;
  int64_t asked_ = -1;
};

}  // namespace Terrace
