/*
 * Forwards the public video calls to functions in a module loaded at run time. Each path goes
 * through VideoModule, which finds the module's table of functions and checks its version before
 * one of them is called. A load failure comes back as an error result or, for a player, as a
 * source that carries the reason.
 */
#include "engine/video/video_module.h"

#include "engine/core/runtime_module.h"
#include "engine/video/detail/video_module_api.h"

namespace Terrace {

namespace {

Result<const detail::VideoModuleApi*> VideoModule() {
  auto entry = LoadModuleEntry(detail::kVideoModuleFile, detail::kVideoModuleEntry);
  if (!entry) return Error{entry.ErrorText()};
  const detail::VideoModuleApi* api = reinterpret_cast<detail::VideoModuleEntry>(entry.Value())();
  // Must come before the table's function pointers are used: with another version its layout may
  // differ.
  if (!api || api->version != detail::kVideoModuleVersion) return Error{"the video module is of another build"};
  return api;
}

class ModuleVideoSourceFactory final : public VideoSourceFactory {
 public:
  explicit ModuleVideoSourceFactory(const FfmpegVideoOptions& options) : options_(options) {}
  std::unique_ptr<VideoSource> Open(const std::string& url) override {
    // A failed load leaves factory_ null, so the next Open tries again; after a success the same
    // factory serves later calls.
    if (!factory_) {
      auto api = VideoModule();
      if (!api) return std::make_unique<FailedVideoSource>("no video decoding: " + api.ErrorText());
      factory_ = api.Value()->makeFactory(options_);
    }
    return factory_->Open(url);
  }

 private:
  FfmpegVideoOptions options_;
  std::unique_ptr<VideoSourceFactory> factory_;  // the module's, made on the first Open
};

}  // namespace

// The header only forward-declares the options, so the defaults are built here, where the type is
// complete.
std::shared_ptr<VideoSourceFactory> MakeVideoSourceFactory() { return MakeVideoSourceFactory(FfmpegVideoOptions{}); }

std::shared_ptr<VideoSourceFactory> MakeVideoSourceFactory(const FfmpegVideoOptions& options) {
  return std::make_shared<ModuleVideoSourceFactory>(options);
}

Result<std::unique_ptr<VideoFrames>> OpenVideoFrames(const std::string& path, uint64_t maxPixels) {
  auto api = VideoModule();
  if (!api) return Error{"no video decoding: " + api.ErrorText()};
  return api.Value()->openFrames(path, maxPixels);
}

Result<std::unique_ptr<VideoWriter>> OpenVideoWriter(const std::string& path, int width, int height, double fps) {
  auto api = VideoModule();
  if (!api) return Error{"no video encoding: " + api.ErrorText()};
  return api.Value()->openWriter(path, width, height, fps);
}

}  // namespace Terrace
