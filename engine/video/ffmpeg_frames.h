// VideoFrames on FFmpeg (video_frames.h), for the video module and for code that links
// FFmpeg itself. The player reaches it through OpenVideoFrames.
#pragma once

#include "engine/video/video_frames.h"
#include "engine/video/video_writer.h"

namespace Terrace {

Result<std::unique_ptr<VideoFrames>> OpenFfmpegVideoFrames(const std::string& path,
                                                           uint64_t maxPixels = kDefaultMaxPicturePixels);
Result<std::unique_ptr<VideoWriter>> OpenFfmpegVideoWriter(const std::string& path, int width, int height, double fps);

}  // namespace Terrace
