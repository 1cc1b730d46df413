// The video decoder on FFmpeg: a file path or an http(s) URL opened by libavformat,
// decoded by libavcodec and converted to RGBA by libswscale on one worker thread per
// video, a few frames ahead of the player. The frame loop only swaps the latest ready
// frame into its texture (no copy, no allocation, never a wait). The sound track is
// decoded whole on the same worker before the first frame is announced and handed to
// the VideoPlayer as a clip for the audio mixer. Not a player: VideoPlayer drives it.
#pragma once

#include <memory>
#include <string>

#include "engine/video/video_player.h"

namespace Terrace {

struct FfmpegVideoOptions {
  // Decoded frames kept ready ahead of the one shown.
  int framesAhead = 4;
  // Frames wider than this are scaled down (keeping the aspect) while converting.
  int maxWidth = 4096;
  // Sound tracks longer than this are cut (the sound is held in memory whole).
  double maxSoundSeconds = 600;
};

class FfmpegVideoSourceFactory final : public VideoSourceFactory {
 public:
  explicit FfmpegVideoSourceFactory(FfmpegVideoOptions options = {}) : options_(options) {}
  // Starts opening on a worker thread and returns at once; "file://" prefixes are
  // taken off, anything else goes to libavformat as it is.
  std::unique_ptr<VideoSource> Open(const std::string& url) override;

 private:
  FfmpegVideoOptions options_;
};

}  // namespace Terrace
