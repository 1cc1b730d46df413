// A video file read frame by frame, in order, as RGB (rows top first): for a camera that a
// file stands in for (face tracking's tests, headless runs, a desktop without a camera).
// Not the video player's decoder (VideoSourceFactory), which decodes ahead on its own
// thread against a clock; this one decodes on the caller's thread, one frame per Read.
// Whoever opens one owns it; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/render/image_codec.h"

namespace Terrace {

class VideoFrames {
 public:
  virtual ~VideoFrames() = default;
  // The next frame into `rgb` (resized only when the size changes); false at the end of
  // the file or on an error that ends it.
  virtual bool Read(int& width, int& height, std::vector<uint8_t>& rgb) = 0;
  // Back to the first frame; false if the file cannot seek.
  virtual bool Rewind() = 0;
  // Frames a second as the file says (30 when it does not).
  virtual double FramesPerSecond() const = 0;
};

// A regular local file through FFmpeg (its protocol whitelist is "file"); a frame over the
// pixel bound is refused. FFmpeg is loaded on the first call (the video module).
Result<std::unique_ptr<VideoFrames>> OpenVideoFrames(const std::string& path,
                                                     uint64_t maxPixels = kDefaultMaxPicturePixels);

}  // namespace Terrace
