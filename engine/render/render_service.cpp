/*
 * Drives the renderer from the player's Render phase and serves queued screenshots and captures
 * from the frame just drawn. Requests only queue up; RenderNow draws, reads the pixels back once
 * and answers them all from that picture. InstallRenderer ties the service to the player's
 * overlay, and the helpers at the end reach the renderer through the player's services.
 */
#include "engine/render/render_service.h"

#include <filesystem>
#include <fstream>

#include "engine/core/frame_loop_guard.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/image_codec.h"

namespace Terrace {

RenderService::RenderService(Player& player, std::shared_ptr<Renderer> renderer, std::shared_ptr<UiOverlay> overlay,
                             RenderPolicy renderPolicy)
    : policy(renderPolicy), player_(player), renderer_(std::move(renderer)), overlay_(std::move(overlay)) {
  hook_ = player_.AddHook(FramePhase::Render, [this] { OnRenderPhase(); });
}

void RenderService::RequestScreenshot(std::string path) { screenshots_.push_back(std::move(path)); }

void RenderService::RequestCapture(std::function<void(Result<std::shared_ptr<Texture>>)> done) {
  captures_.push_back(std::move(done));
}

// A pending request forces a frame under any policy. The overlay is cleared even when nothing was
// drawn, so skipped frames don't carry their lists forward.
void RenderService::OnRenderPhase() {
  if (policy == RenderPolicy::EveryFrame || HasPendingRequests()) RenderNow();
  overlay_->Clear();
}

void RenderService::RenderNow() {
  overlay_->beforeRender.Raise();
  renderer_->RenderFrame(player_, overlay_->Lists());
  if (!HasPendingRequests()) return;
  // Both queues are emptied before any callback runs, so a request made inside a callback waits
  // for the next render instead of changing the list being walked.
  auto screenshots = std::move(screenshots_);
  auto captures = std::move(captures_);
  screenshots_.clear();
  captures_.clear();
  auto frame = renderer_->ReadPixels(nullptr);
  for (const std::string& path : screenshots) {
    if (!frame) {
      Log::Error("Screenshot failed: " + frame.ErrorText());
      continue;
    }
    // A developer's screenshot (input scripts, the demo) may take its time: no fan's frame does this.
    const FrameLoopGuard::Allow screenshot;
    auto png = EncodePng(*frame.Value());
    if (!png) {
      Log::Error("Screenshot failed: " + png.ErrorText());
      continue;
    }
    // A failed directory creation needs no report of its own, since the file then can't be written
    // and the check after closing logs it.
    std::error_code ignored;
    const std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.Value().data()), static_cast<std::streamsize>(png.Value().size()));
    // Closing flushes the buffered bytes, so the test below also catches errors that show up only
    // then.
    out.close();
    if (!out) {
      Log::Error("Screenshot failed: cannot write " + path);
      continue;
    }
    Log::Info("Screenshot written: " + path);
  }
  for (auto& done : captures) {
    if (frame) {
      // Each receiver gets its own copy; they may draw on it.
      done(std::make_shared<Texture>(*frame.Value()));
    } else {
      // Captures are answered on failure too, so the requester isn't left waiting.
      done(Error{frame.ErrorText()});
    }
  }
}

RenderService& InstallRenderer(Player& player, std::shared_ptr<Renderer> renderer, RenderPolicy policy) {
  auto overlay = std::shared_ptr<UiOverlay>();
  // The re-wrapped pointer has an empty owner: it doesn't keep the overlay alive, so the
  // registered overlay must outlast the new service.
  if (player.services().Find<UiOverlay>()) {
    // Keep the one the UI already holds; services hand out references, so re-wrap it.
    overlay = std::shared_ptr<UiOverlay>(std::shared_ptr<UiOverlay>{}, player.services().Find<UiOverlay>());
  } else {
    overlay = std::make_shared<UiOverlay>();
    player.services().Provide<UiOverlay>(overlay);
  }
  player.services().Remove<RenderService>();
  return player.services().Provide<RenderService>(
      std::make_shared<RenderService>(player, std::move(renderer), std::move(overlay), policy));
}

// The pointer leads into the current renderer, so fetch it again after InstallRenderer instead of
// storing it.
RenderSettings* SceneRenderSettings(Player& player) {
  auto* service = player.services().Find<RenderService>();
  return service ? &service->renderer().settings : nullptr;
}

}  // namespace Terrace

namespace Terrace {

// Returns the same object when its pixels are at hand, otherwise a fresh copy read back through
// the renderer. A null picture, no render service or a failed read gives null.
std::shared_ptr<const Texture> ReadablePicture(Player& player, const std::shared_ptr<Texture>& picture) {
  if (!picture) return nullptr;
  if (picture->HasPixels()) return picture;
  auto* service = player.services().Find<RenderService>();
  if (!service) return nullptr;
  auto copy = std::make_shared<Texture>(0, 0);
  if (!service->renderer().ReadPixels(*picture, *copy)) return nullptr;
  return copy;
}

}  // namespace Terrace
