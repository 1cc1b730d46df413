// The video decoder on FFmpeg: a regular file or an http(s) URL opened by libavformat,
// decoded by libavcodec and converted to RGBA by libswscale on one worker thread per
// video, a few frames ahead of the player. The frame loop only swaps the latest ready
// frame into its texture (no copy, no allocation, never a wait). The sound track is
// decoded on the same worker before the first frame is announced, up to its bound in
// bytes, and handed to the VideoPlayer as a clip for the audio mixer. Not a player:
// VideoPlayer drives it.
//
// Outside input all the way: only file, http and https reach FFmpeg (its protocol
// whitelist, also for whatever a playlist names), a local path must be a regular file
// (never a FIFO, a device or "pipe:"), a frame over the pixel bound is refused before
// it is decoded, and a video or stream longer than its bound stops with an error.
// Destroying a source never waits for its worker.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/core/result.h"

#include "engine/render/image_codec.h"
#include "engine/video/video_player.h"

namespace Terrace {

struct FfmpegVideoOptions {
  // Decoded frames kept ready ahead of the one shown.
  int framesAhead = 4;
  // Frames wider than this are scaled down (keeping the aspect) while converting.
  int maxWidth = 4096;
  // A video whose frames have more pixels (width times height) is refused unread.
  uint64_t maxPixels = kDefaultMaxPicturePixels;
  // The sound is held in memory whole (floats): it is cut at whichever comes first of
  // this many seconds and this many bytes (seconds x rate x channels x 4). 64 MB hold
  // almost six minutes of 48 kHz stereo.
  double maxSoundSeconds = 600;
  uint64_t maxSoundBytes = 64ull << 20;
  // The sound pass reads at most this much of the input (an endless stream whose sound
  // does not decode stops here too).
  uint64_t maxSoundInputBytes = 256ull << 20;
  // A video (or a stream that never ends) stops here with an error.
  double maxSeconds = 3 * 3600;
};

// What the probe of a video in memory finds: its first frame's size, its rate and
// whether it has sound. Through FFmpeg's memory I/O (no protocol at all is open to the
// input, not even file) with the same pixel bound as playback; for checks and fuzzing.
struct VideoProbe {
  int width = 0, height = 0;
  double frameRate = 0;
  bool hasSound = false;
};
Result<VideoProbe> ProbeVideo(std::span<const uint8_t> bytes, const FfmpegVideoOptions& options = {});

// Why a video address is refused before FFmpeg sees it ("" when it may be opened): only
// "file://" URLs and plain paths naming a regular file, and http(s) URLs.
std::string VideoAddressFault(const std::string& url);

class FfmpegVideoSourceFactory final : public VideoSourceFactory {
 public:
  explicit FfmpegVideoSourceFactory(FfmpegVideoOptions options = {}) : options_(options) {}
  // Starts opening on a worker thread and returns at once; "file://" prefixes are
  // taken off. An address VideoAddressFault refuses gives a source in error.
  std::unique_ptr<VideoSource> Open(const std::string& url) override;

 private:
  FfmpegVideoOptions options_;
};

}  // namespace Terrace
