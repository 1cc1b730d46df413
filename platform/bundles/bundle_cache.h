// The versioned bundle cache: a bundle downloaded by URL is kept on disk under its
// version hash, so asking again with the same hash loads the kept file without a
// download, and a new hash downloads again (replacing the old file). Ready once its
// folder exists; Clear empties it. A player service (the player puts it in its data
// folder; tests in a temp folder); downloads and file reads never block a frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/async_operation.h"

namespace Terrace {

class Player;

// One request through the cache: done on a later frame with a bundle or an error text
// (the network's or the HTTP status line, or why the bundle is damaged).
class BundleDownload : public AsyncOperation {
 public:
  std::shared_ptr<AssetBundle> bundle;
  std::string error;
  bool fromCache = false;
  bool Succeeded() const { return IsDone() && bundle != nullptr; }

 private:
  friend class BundleCache;
  void Finish() { MarkDone(); }
};

class BundleCache {
 public:
  explicit BundleCache(std::string folder);

  bool Ready() const { return ready_; }
  const std::string& Folder() const { return folder_; }

  // GET `url` through the player's HTTP client unless a file for (url, version) is kept.
  // No checksum. A failed download keeps whatever was cached before.
  std::shared_ptr<BundleDownload> Download(Player& player, const std::string& url, Hash128 version);
  bool IsVersionCached(std::string_view url, Hash128 version) const;
  // Removes every kept bundle; false when the folder could not be emptied.
  bool Clear();
  // Downloads that went to the network since the cache was made.
  int NetworkDownloads() const { return networkDownloads_; }

 private:
  std::string PathOf(std::string_view url, Hash128 version) const;
  std::string FolderOf(std::string_view url) const;

  std::string folder_;
  bool ready_ = false;
  int networkDownloads_ = 0;
};

}  // namespace Terrace
