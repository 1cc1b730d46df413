/*
 * Passes web pages and pictures to the host as static calls on the player's activity, and turns
 * the host's notices into player state. Both services return a failed bridge call as an Error
 * carrying the bridge's text.
 */
#include "platform/host_bridge/host_services.h"

#include "engine/core/log.h"
#include "engine/core/player.h"

namespace Terrace {

Status HostBrowser::OpenURL(std::string_view url) {
  // Checked before the bridge is used, so a refused address never reaches the host.
  if (!IsWebAddress(url)) return Error{"not a web address: \"" + std::string(url) + "\""};
  auto opened = bridge_->CallStatic(kPlayerActivityClass, kOpenUrlMethod, {std::string(url)});
  if (!opened) return Error{opened.ErrorText()};
  return {};
}

Result<std::string> HostShareSheet::SaveToGallery(std::span<const uint8_t> picture, std::string_view fileName) {
  return gallery_->SaveToGallery(picture, fileName);
}

Result<std::string> HostShareSheet::SharePicture(std::span<const uint8_t> picture, std::string_view fileName,
                                                 std::string_view text) {
  auto saved = gallery_->SaveToGallery(picture, fileName);
  if (!saved) return saved;
  // The host is given the path the gallery returned, so saving comes first. If this call fails,
  // the caller gets an error although the picture stays saved.
  auto shared = bridge_->CallStatic(kPlayerActivityClass, kSharePictureMethod, {saved.Value(), std::string(text)});
  if (!shared) return Error{shared.ErrorText()};
  return saved;
}

Subscription FollowHostNotices(Player& player, std::shared_ptr<HostBridge> bridge, std::function<void()> detached) {
  // The hook shares ownership of the bridge but holds the player by reference, so the player must
  // outlive it.
  return player.AddHook(FramePhase::FrameStart, [&player, bridge = std::move(bridge), detached = std::move(detached)] {
    for (const HostNotice& notice : bridge->Poll()) {
      switch (notice.kind) {
        case HostNoticeKind::Resume:
          player.SetApplicationPause(false);
          player.SetApplicationFocus(true);
          break;
        case HostNoticeKind::Pause:
          // Reverse order of resume: focus is lost before the pause starts and regained after it
          // ends.
          player.SetApplicationFocus(false);
          player.SetApplicationPause(true);
          break;
        case HostNoticeKind::Quit: player.Quit(); break;
        case HostNoticeKind::Detached:
          Log::Warning("the host app went away");
          if (detached) detached();
          break;
        case HostNoticeKind::Other: Log::Warning("unknown notice from the host app: " + notice.name); break;
      }
    }
  });
}

}  // namespace Terrace
