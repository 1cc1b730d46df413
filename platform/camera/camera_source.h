// Camera frames for face tracking: a webcam (V4L2, YUYV or MJPEG), or a video (FFmpeg) or
// picture (PNG, JPEG) file standing in for one (headless runs, tests, a desktop without a
// camera). A source
// fills a caller-owned frame whose buffer is reused, so steady reading does not allocate.
// Not the camera view on screen (camera_feed.h); whoever opens a source owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace Terrace {

struct CameraFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3, rows top first
  int64_t index = -1;        // frames read from the source so far, minus one
};

enum class CameraLoop { Once, Repeat };

class CameraSource {
 public:
  virtual ~CameraSource() = default;
  // Reads the next frame into `frame`; false when a file has ended (CameraLoop::Once) or
  // the device stopped delivering.
  virtual bool Read(CameraFrame& frame) = 0;
  // Frames a second of a video (30 for a picture or a camera that does not say).
  virtual double FramesPerSecond() const = 0;
  virtual std::string Name() const = 0;
};

// A video (anything FFmpeg reads) or a picture (PNG, JPEG), picked by content. A picture
// is decoded on the first Read (the feed's worker) and gives the same frame every time.
Result<std::unique_ptr<CameraSource>> OpenCameraFile(const std::string& path, CameraLoop loop = CameraLoop::Repeat);
// A webcam by its V4L2 index (/dev/videoN), asked for 640x480; frames are grabbed on a
// thread of its own so that reading never waits for the device.
Result<std::unique_ptr<CameraSource>> OpenWebcam(int index);
// The camera named by a setting (TERRACE_CAMERA): "" takes /dev/video0 when it exists and
// otherwise `fallbackFile` (when not ""); a whole number is a webcam index; anything else
// a file path.
Result<std::unique_ptr<CameraSource>> OpenCamera(const std::string& setting, const std::string& fallbackFile);

}  // namespace Terrace
