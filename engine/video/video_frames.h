// A video file read frame by frame, in order, as RGB (rows top first): for a camera that a
// file stands in for (face tracking's tests, headless runs, a desktop without a camera).
// Not the video player's decoder (ffmpeg_video.h), which decodes ahead on its own thread
// against a clock; this one decodes on the caller's thread, one frame per Read. Only
// regular local files reach FFmpeg (its protocol whitelist is "file"), and a frame over
// the pixel bound is refused. Whoever opens it owns it; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/render/image_codec.h"

namespace Terrace {

class VideoFrameReader {
 public:
  static Result<std::unique_ptr<VideoFrameReader>> Open(const std::string& path,
                                                        uint64_t maxPixels = kDefaultMaxPicturePixels);
  ~VideoFrameReader();
  VideoFrameReader(const VideoFrameReader&) = delete;
  VideoFrameReader& operator=(const VideoFrameReader&) = delete;

  // The next frame into `rgb` (resized only when the size changes); false at the end of
  // the file or on an error that ends it.
  bool Read(int& width, int& height, std::vector<uint8_t>& rgb);
  // Back to the first frame; false if the file cannot seek.
  bool Rewind();
  // Frames a second as the file says (30 when it does not).
  double FramesPerSecond() const;

 private:
  struct State;
  explicit VideoFrameReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace Terrace
