// The asset-bundle manager: given a source URL, it downloads the manifest bundle named
// "Android" from there and loads its "AssetBundleManifest", which gives each bundle's
// version hash. A component on the object "AssetBundleManager", kept across scene loads
// by whoever creates it; it never downloads the bundles themselves (BundleCache does).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/async_operation.h"
#include "engine/core/component.h"
#include "platform/bundles/bundle_cache.h"

namespace Terrace {

class AssetBundleManager : public Component {
 public:
  // The manager of the current player, creating its object on first use.
  static AssetBundleManager& FindOrCreate(Player& player);

  // Bundles are read from `url` + "Android" + "/" (no "/" is put between the two).
  void SetSourceAssetBundleURL(const std::string& url) { baseURL_ = url + "Android/"; }
  const std::string& BaseDownloadingURL() const { return baseURL_; }

  // Downloads base + "Android" and reads its manifest; done when it has finished,
  // whether or not a manifest came of it (the error then says why).
  std::shared_ptr<AsyncOperation> Initialize();
  const AssetBundleManifest* Manifest() const { return manifest_ ? &*manifest_ : nullptr; }
  const std::string& InitializeError() const { return error_; }

  // Points the manager at a bundle location (a URL ending in "/") and reads its manifest.
  std::shared_ptr<AsyncOperation> InitializeFrom(const std::string& url) {
    SetSourceAssetBundleURL(url);
    return Initialize();
  }
  // The location's bundle `name` (url + "Android/" + name) through the versioned cache, at
  // the version the manifest gives it. Only once Manifest() is there.
  std::shared_ptr<BundleDownload> DownloadBundle(BundleCache& cache, const std::string& url,
                                                 const std::string& name);

 private:
  class Initialization;
  std::string baseURL_;
  std::optional<AssetBundleManifest> manifest_;
  std::string error_;
};

}  // namespace Terrace
