// The video module's entry points (engine/core/runtime_module.h): what the player's side
// (video_module.cpp) calls in the module built from the FFmpeg sources. Both sides are
// built from this header in one build; `version` guards against a stale module file.
#pragma once

#include <memory>
#include <string>

#include "engine/core/result.h"
#include "engine/video/ffmpeg_video.h"
#include "engine/video/video_frames.h"
#include "engine/video/video_writer.h"

namespace Terrace::detail {

inline constexpr int kVideoModuleVersion = 2;
inline constexpr const char* kVideoModuleFile = "libterrace-video.so";
inline constexpr const char* kVideoModuleEntry = "TerraceVideoModule";

struct VideoModuleApi {
  int version = kVideoModuleVersion;
  std::unique_ptr<VideoSourceFactory> (*makeFactory)(const FfmpegVideoOptions& options) = nullptr;
  Result<std::unique_ptr<VideoFrames>> (*openFrames)(const std::string& path, uint64_t maxPixels) = nullptr;
  Result<std::unique_ptr<VideoWriter>> (*openWriter)(const std::string& path, int width, int height, double fps) = nullptr;
};

using VideoModuleEntry = const VideoModuleApi* (*)();

}  // namespace Terrace::detail
