// The video module's one export (detail/video_module_api.h).
#include "engine/video/detail/video_module_api.h"
#include "engine/video/ffmpeg_frames.h"

namespace {

// Copies the options into the factory, so the caller's need not outlive the call.
std::unique_ptr<Terrace::VideoSourceFactory> MakeFactory(const Terrace::FfmpegVideoOptions& options) {
  return std::make_unique<Terrace::FfmpegVideoSourceFactory>(options);
}

Terrace::Result<std::unique_ptr<Terrace::VideoFrames>> OpenFrames(const std::string& path, uint64_t maxPixels) {
  return Terrace::OpenFfmpegVideoFrames(path, maxPixels);
}

Terrace::Result<std::unique_ptr<Terrace::VideoWriter>> OpenWriter(const std::string& path, int width, int height,
                                                                  double fps) {
  return Terrace::OpenFfmpegVideoWriter(path, width, height, fps);
}

}  // namespace

// C linkage keeps the name unmangled and default visibility keeps it exported, so it can be looked
// up by name at run time. The table is static, so the pointer stays valid after the return; its
// entries are filled by position and must follow the struct's order.
extern "C" __attribute__((visibility("default"))) const Terrace::detail::VideoModuleApi* TerraceVideoModule() {
  static const Terrace::detail::VideoModuleApi api{Terrace::detail::kVideoModuleVersion, &MakeFactory, &OpenFrames,
                                                         &OpenWriter};
  return &api;
}
