// The browser's platform layer: what the page around the player does for it. Links open
// in a new tab; a shared picture goes to the Web Share API when the browser has one, else
// it is downloaded; the saved folder (preferences, save files) lives in the browser's
// IndexedDB, loaded before the first scene and written back after each save.
#pragma once

#include <functional>
#include <string>

#include "platform/browser.h"
#include "platform/share_sheet.h"

namespace Terrace {

class WebBrowser final : public BrowserService {
 public:
  Status OpenURL(std::string_view url) override;
};

class WebShareSheet final : public ShareSheet {
 public:
  Result<std::string> SharePicture(std::span<const uint8_t> picture, std::string_view fileName,
                                   std::string_view text = {}) override;
  Result<std::string> SaveToGallery(std::span<const uint8_t> picture, std::string_view fileName) override;
};

// Mounts the browser's stored folder at `folder` and reads it back from IndexedDB, then
// calls `ready` (from the browser's event loop; with false when the store was out of
// reach, e.g. a private window: the folder then lasts as long as the page).
void LoadStoredFolder(const std::string& folder, std::function<void(bool)> ready);
// Writes the folder back to IndexedDB (asynchronously; a newer call supersedes).
void StoreFolder();

}  // namespace Terrace
