// Fuzzes FFmpeg's demuxers and decoders as the player meets them, through its memory I/O
// (no protocol is open to the input). The input is a whole video file. Properties: the
// probe never crashes, never opens anything, and a frame it reports is within the pixel
// bound.
#include <cstdint>

#include "engine/video/ffmpeg_video.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Terrace::FfmpegVideoOptions options;
  options.maxPixels = 1024 * 1024;
  auto probe = Terrace::ProbeVideo(Terrace::Fuzz::Bytes(data, size), options);
  if (!probe) return 0;
  const auto& p = probe.Value();
  FUZZ_CHECK(p.width > 0 && p.height > 0, "a frame without a size");
  FUZZ_CHECK(uint64_t(p.width) * uint64_t(p.height) <= options.maxPixels, "a frame past the pixel bound");
  FUZZ_CHECK(p.frameRate >= 0, "a negative frame rate");
  return 0;
}
