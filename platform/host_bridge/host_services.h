// The platform services a club's host app carries out while it is attached: opening a web
// page (the device's browser, through the player's activity) and sharing a picture (the
// picture is saved in the gallery first, then the host's share sheet is given its path and
// text). Built on a HostBridge the player owns; used on the frame loop, like every host call.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/event.h"
#include "platform/browser.h"
#include "platform/host_bridge/host_bridge.h"
#include "platform/share_sheet.h"

namespace Terrace {

class Player;

// The methods of the player's activity (kPlayerActivityClass) these forms call.
inline constexpr std::string_view kOpenUrlMethod = "openURL";          // (url)
inline constexpr std::string_view kSharePictureMethod = "sharePicture";  // (path, text)

class HostBrowser final : public BrowserService {
 public:
  explicit HostBrowser(std::shared_ptr<HostBridge> bridge) : bridge_(std::move(bridge)) {}
  Status OpenURL(std::string_view url) override;

 private:
  std::shared_ptr<HostBridge> bridge_;
};

class HostShareSheet final : public ShareSheet {
 public:
  // `gallery` keeps the pictures (the desktop form: the user's pictures folder).
  HostShareSheet(std::shared_ptr<HostBridge> bridge, std::shared_ptr<ShareSheet> gallery)
      : bridge_(std::move(bridge)), gallery_(std::move(gallery)) {}

  Result<std::string> SharePicture(std::span<const uint8_t> picture, std::string_view fileName,
                                   std::string_view text = {}) override;
  Result<std::string> SaveToGallery(std::span<const uint8_t> picture, std::string_view fileName) override;

 private:
  std::shared_ptr<HostBridge> bridge_;
  std::shared_ptr<ShareSheet> gallery_;
};

// The host app's notices, taken at each frame's start: shown again (resume), hidden
// (pause), asked to quit; `detached` runs when the host went away. The hook lasts as long
// as the subscription.
Subscription FollowHostNotices(Player& player, std::shared_ptr<HostBridge> bridge, std::function<void()> detached = {});

}  // namespace Terrace
