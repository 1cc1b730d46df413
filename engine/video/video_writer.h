// A video file written frame by frame from RGB pictures (rows top first): MJPEG in AVI for
// ".avi", MPEG-4 part 2 for ".mp4" and anything else. For tools (terrace-face); FFmpeg is
// loaded with the first writer (the video module). One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/result.h"

namespace Terrace {

class VideoWriter {
 public:
  virtual ~VideoWriter() = default;
  // One frame of the size the writer was opened with.
  virtual Status Write(const uint8_t* rgb) = 0;
  // Flushes and closes the file; a writer dropped unfinished leaves an incomplete file.
  virtual Status Finish() = 0;
};

Result<std::unique_ptr<VideoWriter>> OpenVideoWriter(const std::string& path, int width, int height, double fps);

}  // namespace Terrace
