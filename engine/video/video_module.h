// Video decoding for the player without FFmpeg at start-up: the factory and the frame
// reader it hands out load the video module (FFmpeg, engine/core/runtime_module.h) at
// their first use. A module that cannot be loaded gives sources in error with the reason.
#pragma once

#include <memory>

#include "engine/video/video_player.h"

namespace Terrace {

struct FfmpegVideoOptions;

// A VideoSourceFactory on FFmpeg that loads the video module at its first Open.
std::shared_ptr<VideoSourceFactory> MakeVideoSourceFactory();
std::shared_ptr<VideoSourceFactory> MakeVideoSourceFactory(const FfmpegVideoOptions& options);

}  // namespace Terrace
